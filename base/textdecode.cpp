#include "base/textdecode.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/utf8chars.h"

namespace tunevault {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Converts UTF-16 to UTF-8. A unit that is no character (a lone surrogate,
// an odd last byte) gives U+FFFD.
//
// A byte lost from the text (or one added) puts every unit after it out of
// step: each is made of the second byte of one character and the first of
// the next, and the rest of the text would read as one long line of CJK
// characters. Out of step, a line end reads as U+0A00 (which Unicode leaves
// unassigned), CR LF as U+0D00 U+0A00; meeting one, the conversion goes back
// in step. Read in step, the end of the line before it is text from where
// the step was lost: the longest run of Latin-1 characters (or the line end
// that closes it) before the line end. What was converted out of step from
// there is taken back, U+FFFD marks the character the damage hit, and the
// text goes on in step, so only the damaged line loses anything.
class Utf16Reader {
 public:
  Utf16Reader(std::string_view units, bool little, ByteBuffer& out) : units_(units), little_(little), out_(out) {}

  void Convert() {
    out_.Reserve(units_.size() / 2 * 3 + 4 * kReplacement.size() + 1);
    size_t i = 0;
    while (i + 1 < units_.size()) {
      const unsigned u = UnitAt(i);
      if (OutOfStepLineEnd(i, u)) {
        i = BackInStep(i);
        continue;
      }
      const size_t before = out_.size();
      size_t bytes = 2;
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < units_.size() && UnitAt(i + 2) >= 0xDC00 && UnitAt(i + 2) < 0xE000) {
        Put(0x10000 + ((u - 0xD800) << 10) + (UnitAt(i + 2) - 0xDC00));
        bytes = 4;
      } else if (u >= 0xD800 && u < 0xE000) {
        Put(0xFFFD);
      } else {
        Put(u);
      }
      if (lineUnits_.size() < kTrackedUnits) lineUnits_.push_back({i, i + bytes, before});
      i += bytes;
      if (u == '\n' || u == '\r') StartLine(i);
    }
    // An odd last byte.
    if (i < units_.size()) Put(0xFFFD);
  }

 private:
  // Units of a line that can be taken back; a line longer than this is
  // only put back in step where its end shows the step lost.
  static constexpr size_t kTrackedUnits = 4096;

  struct Unit {
    size_t begin, end;  // its bytes
    size_t out;         // the output's size before it
  };

  unsigned UnitAt(size_t i) const {
    const auto byte = [this](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(units_[k])); };
    return little_ ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1);
  }

  bool OutOfStepLineEnd(size_t i, unsigned u) const {
    return u == 0x0A00 || (u == 0x0D00 && i + 3 < units_.size() && UnitAt(i + 2) == 0x0A00);
  }

  // Goes back in step at the out-of-step line end at `i`; where the
  // conversion goes on.
  size_t BackInStep(size_t i) {
    // In step, the line end's first byte begins a unit in little endian,
    // its second in big endian.
    const size_t lineEnd = little_ || i == 0 ? i + 1 : i - 1;
    size_t from = lineEnd;
    if (lineUnits_.size() < kTrackedUnits) {
      while (from >= lineStart_ + 2) {
        const unsigned v = UnitAt(from - 2);
        if (v == '\n' || v == '\r') {
          from -= 2;  // the line end the damage hit closes the line before
          break;
        }
        if (!(v == '\t' || (v >= 0x20 && v <= 0xFF))) break;
        from -= 2;
      }
      // Takes back what was converted from units that reach past `from`.
      for (const Unit& unit : lineUnits_) {
        if (unit.end > from) {
          out_.SetSize(unit.out);
          break;
        }
      }
    }
    Put(0xFFFD);
    StartLine(from);
    return from;
  }

  void StartLine(size_t at) {
    lineStart_ = at;
    lineUnits_.clear();
  }

  void Put(char32_t c) {
    char* at = out_.Grow(c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);
    if (c < 0x80) {
      at[0] = static_cast<char>(c);
    } else if (c < 0x800) {
      at[0] = static_cast<char>(0xC0 | c >> 6);
      at[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      at[0] = static_cast<char>(0xE0 | c >> 12);
      at[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      at[2] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      at[0] = static_cast<char>(0xF0 | c >> 18);
      at[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
      at[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      at[3] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string_view units_;
  bool little_;
  ByteBuffer& out_;
  size_t lineStart_ = 0;
  std::vector<Unit> lineUnits_;
};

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

std::string_view DecodeListText(std::string_view bytes, ByteBuffer& converted,
                                const std::function<bool(std::string_view)>& readsAsItStands) {
  if (bytes.starts_with(kUtf8Mark)) return bytes.substr(kUtf8Mark.size());
  const bool little = bytes.starts_with(kUtf16LittleMark);
  if ((!little && !bytes.starts_with(kUtf16BigMark)) || readsAsItStands(bytes)) return bytes;
  std::string_view units = bytes.substr(2);
  if (units.size() % 2 == 1 && units.size() >= 3) {
    const unsigned before = UnitBefore(units, units.size() - 1, little);
    if (before == '\n' || before == '\r') units.remove_suffix(1);
  }
  Utf16Reader(units, little, converted).Convert();
  return converted.view();
}

}  // namespace tunevault
