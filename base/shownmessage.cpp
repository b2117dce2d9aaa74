#include "base/shownmessage.h"

#include "base/utf8chars.h"

namespace tunevault {
namespace {

constexpr size_t kHead = 100;  // characters shown from the beginning
constexpr size_t kTail = 100;  // and from the end
constexpr std::string_view kCut = "\xE2\x80\xA6";  // "…"

bool IsAsciiControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// How many characters the character of `bytes` bytes at `pos` shows as.
size_t ShownWidth(std::string_view text, size_t pos, size_t bytes) {
  if (ControlBytesAt(text, pos) == 0) return 1;
  const char c = text[pos];
  return c == '\n' || c == '\r' || c == '\t' ? 2 : 4 * bytes;
}

void AppendEscape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (c == '\n') {
    out += "\\n";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\t') {
    out += "\\t";
  } else {
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
}

}  // namespace

size_t ControlBytesAt(std::string_view text, size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return IsAsciiControl(c) ? 1 : 0;
  if (c > 0xc2) return 0;
  const size_t bytes = CharBytesAt(text, pos);
  if (bytes == 1) return c <= 0x9f ? 1 : 0;
  // U+0080 to U+009F: C2 80 to C2 9F.
  return c == 0xc2 && static_cast<unsigned char>(text[pos + 1]) <= 0x9f ? 2 : 0;
}

void AppendShownBytes(std::string& out, std::string_view text) {
  size_t run = 0;  // start of the bytes not yet appended
  for (size_t i = 0; i < text.size();) {
    const size_t control = ControlBytesAt(text, i);
    if (control == 0) {
      i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : CharBytesAt(text, i);
      continue;
    }
    out.append(text.substr(run, i - run));
    for (size_t k = 0; k < control; ++k) AppendEscape(out, text[i + k]);
    i += control;
    run = i;
  }
  out.append(text.substr(run));
}

std::string ShownMessage(std::string_view message) {
  // Forward, only as far as needed to know whether the whole fits, noting
  // where the beginning that is shown ends.
  size_t width = 0, pos = 0, headEnd = 0;
  bool headFull = false;
  while (pos < message.size() && width <= kHead + kTail + 1) {
    const size_t bytes = CharBytesAt(message, pos);
    const size_t w = ShownWidth(message, pos, bytes);
    headFull = headFull || width + w > kHead;
    if (!headFull) headEnd = pos + bytes;
    width += w;
    pos += bytes;
  }
  std::string shown;
  if (width <= kHead + kTail + 1) {
    AppendShownBytes(shown, message);
    return shown;
  }
  // Backward from the end for the end that is shown. The whole takes more
  // than head and tail together, so the two never meet.
  size_t tailStart = message.size();
  width = 0;
  while (tailStart > headEnd) {
    const size_t start = PrevCharStart(message, tailStart);
    const size_t w = ShownWidth(message, start, tailStart - start);
    if (width + w > kTail) break;
    width += w;
    tailStart = start;
  }
  AppendShownBytes(shown, message.substr(0, headEnd));
  shown += kCut;
  AppendShownBytes(shown, message.substr(tailStart));
  return shown;
}

}  // namespace tunevault
