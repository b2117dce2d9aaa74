#include "base/shownmessage.h"

#include "base/utf8chars.h"

namespace tunevault {
namespace {

constexpr size_t kHead = 100;  // characters shown from the beginning
constexpr size_t kTail = 100;  // and from the end
constexpr std::string_view kCut = "\xE2\x80\xA6";  // "…"

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// How many characters the character of `bytes` bytes at `pos` shows as.
size_t ShownWidth(std::string_view text, size_t pos, size_t bytes) {
  if (bytes != 1 || !IsControl(text[pos])) return 1;
  const char c = text[pos];
  return c == '\n' || c == '\r' || c == '\t' ? 2 : 4;
}

}  // namespace

void AppendShownBytes(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    if (!IsControl(c)) {
      out += c;
    } else if (c == '\n') {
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
