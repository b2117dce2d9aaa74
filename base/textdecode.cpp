/*
 * Brings text of uncertain encoding to UTF-8. DecodeListText goes by the byte order mark: it cuts
 * off a UTF-8 mark, converts UTF-16 through iconv into the caller's buffer, and hands back other
 * bytes untouched. Utf8OrWindows1252 instead decides character by character, taking what is not
 * UTF-8 as Windows-1252. It and IsUtf8 both read a length of 1 from CharBytesAt, at a byte of 0x80
 * or more, as a sign that no UTF-8 character starts there.
 */
#include "base/textdecode.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "base/utf8chars.h"

namespace tunevault {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Converts UTF-16 to UTF-8 with the C library's iconv. Every two bytes give
// at most three, so one buffer of 1.5 times the size always has room.
void FromUtf16(std::string_view units, const char* encoding, ByteBuffer& out) {
  out.Reserve(units.size() / 2 * 3 + kReplacement.size() + 1);
  const iconv_t converter = iconv_open("UTF-8", encoding);
  if (converter == reinterpret_cast<iconv_t>(-1)) return;
  char* in = const_cast<char*>(units.data());
  size_t inLeft = units.size();
  while (inLeft > 0) {
    char* to = out.data() + out.size();
    size_t toLeft = out.capacity() - out.size();
    const size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
    // iconv moves toLeft on even when it stops at an error, so what it converted before the error
    // is counted too.
    out.SetSize(out.capacity() - toLeft);
    if (done != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // Growing may move the bytes, which is why `to` is worked out anew each round.
      out.Reserve(out.capacity() * 2);
      continue;
    }
    // A lone surrogate, or an odd byte or a pair cut off at the end.
    out.Append(kReplacement);
    // A bad unit is skipped alone and the text after it is still read; a cut-off end takes all
    // that is left, which ends the loop.
    const size_t skip = errno == EILSEQ ? 2 : inLeft;
    in += skip;
    inLeft -= skip;
  }
  iconv_close(converter);
}

// The UTF-16 unit that ends at `end` (at least 2) of `units`.
unsigned UnitBefore(std::string_view units, size_t end, bool little) {
  // A plain char may be signed, and a byte from 0x80 up would then spill ones into the other half
  // of the unit.
  const auto byte = [&units](size_t i) { return static_cast<unsigned char>(units[i]); };
  return little ? byte(end - 2) | byte(end - 1) << 8 : byte(end - 2) << 8 | byte(end - 1);
}

// U+20AC takes the last branch and gives E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Windows-1252 gives nothing beyond the Basic Multilingual Plane.
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char32_t Windows1252Char(unsigned char byte) {
  // Asked of the C library's converter once.
  static const std::array<char32_t, 128> high = [] {
    std::array<char32_t, 128> table{};
    const iconv_t converter = iconv_open("UTF-32LE", "WINDOWS-1252");
    const bool haveConverter = converter != reinterpret_cast<iconv_t>(-1);
    for (size_t i = 0; i < table.size(); ++i) {
      // The byte's own number stands when the converter refuses it or could not be opened.
      table[i] = static_cast<char32_t>(0x80 + i);
      if (!haveConverter) continue;
      char in = static_cast<char>(0x80 + i);
      unsigned char out[4] = {};
      char* from = &in;
      char* to = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = sizeof out;
      // outLeft reaches 0 only when a whole four-byte character came out.
      if (iconv(converter, &from, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
        table[i] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
    }
    if (haveConverter) iconv_close(converter);
    return table;
  }();
  return byte < 0x80 ? byte : high[byte - 0x80];
}

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t n = CharBytesAt(bytes, i);
    if (n == 1) return false;
    i += n;
  }
  return true;
}

std::string Utf8OrWindows1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = CharBytesAt(bytes, i);
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (n == 1 && byte >= 0x80) {
      // The byte E9 on its own becomes U+00E9, stored as C3 A9, so the text can outgrow the
      // reserved size.
      AppendUtf8(Windows1252Char(byte), text);
    } else {
      text.append(bytes.substr(i, n));
    }
    i += n;
  }
  return text;
}

// The result points into `bytes` or `converted`, so both must outlive it. `converted` must come in
// empty, since the conversion appends to it and the whole buffer is returned.
std::string_view DecodeListText(std::string_view bytes, ByteBuffer& converted,
                                const std::function<bool(std::string_view)>& readsAsItStands) {
  if (bytes.starts_with(kUtf8Mark)) return bytes.substr(kUtf8Mark.size());
  const bool little = bytes.starts_with(kUtf16LittleMark);
  if ((!little && !bytes.starts_with(kUtf16BigMark)) || readsAsItStands(bytes)) return bytes;
  std::string_view units = bytes.substr(2);
  // A stray last byte after a line end is dropped, as it would otherwise show as U+FFFD on a line
  // of its own. Little-endian 41 00 0A 00 0A has the unit 000A before its fifth byte, so four
  // bytes remain.
  if (units.size() % 2 == 1 && units.size() >= 3) {
    const unsigned before = UnitBefore(units, units.size() - 1, little);
    if (before == '\n' || before == '\r') units.remove_suffix(1);
  }
  FromUtf16(units, little ? "UTF-16LE" : "UTF-16BE", converted);
  return converted.view();
}

}  // namespace tunevault
