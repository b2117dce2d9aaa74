#include "base/textdecode.h"

#include <iconv.h>

#include <cerrno>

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
    out.SetSize(out.capacity() - toLeft);
    if (done != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.Reserve(out.capacity() * 2);
      continue;
    }
    // A lone surrogate, or an odd byte or a pair cut off at the end.
    out.Append(kReplacement);
    const size_t skip = errno == EILSEQ ? 2 : inLeft;
    in += skip;
    inLeft -= skip;
  }
  iconv_close(converter);
}

}  // namespace

std::string_view DecodeListText(std::string_view bytes, ByteBuffer& converted,
                                const std::function<bool(std::string_view)>& readsAsItStands) {
  if (bytes.starts_with(kUtf8Mark)) return bytes.substr(kUtf8Mark.size());
  const bool little = bytes.starts_with(kUtf16LittleMark);
  if ((!little && !bytes.starts_with(kUtf16BigMark)) || readsAsItStands(bytes)) return bytes;
  FromUtf16(bytes.substr(2), little ? "UTF-16LE" : "UTF-16BE", converted);
  return converted.view();
}

}  // namespace tunevault
