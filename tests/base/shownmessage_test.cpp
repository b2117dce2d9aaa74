// Messages as the user sees them: control bytes written out, long texts cut
// to their beginning and end, characters and escapes kept whole.
#include <gtest/gtest.h>

#include <string>

#include "base/shownmessage.h"

namespace tunevault {
namespace {

// A piece may be several bytes or shown characters long, so n counts repeats: 25 times "\\x00" is
// 100 characters.
std::string Times(size_t n, const std::string& piece) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

// One character in three UTF-8 bytes, so a cut text has 100 + 1 + 100 = 201 characters, as many as
// the longest text left whole.
const std::string kCut = "\xE2\x80\xA6";

TEST(ShownMessage, EscapesControlBytesAndCutsLongTexts) {
  struct Case {
    const char* why;
    std::string message;
    std::string shown;
  };
  const std::string digits = Times(30, "0123456789");  // 300 characters
  const Case cases[] = {
      {"ordinary text stays", "'x' is not a valid integer value", "'x' is not a valid integer value"},
      {"UTF-8 and stray bytes stay", "Bj\xC3\xB6rk \xFF\xFE - Jo\xC3\xB3", "Bj\xC3\xB6rk \xFF\xFE - Jo\xC3\xB3"},
      {"a NUL no longer ends the message", std::string("'5\0' is not a valid integer value", 33),
       "'5\\x00' is not a valid integer value"},
      {"line ends, tab, escape, delete", "a\nb\rc\td\x1b[2Je\x7f", "a\\nb\\rc\\td\\x1b[2Je\\x7f"},
      // A terminal in an 8-bit locale takes 0x9b as CSI and 0x9d as OSC, and
      // one in UTF-8 takes U+009B and U+009D as the same; bytes 0x80 to 0x9f
      // inside other UTF-8 characters are no controls.
      {"C1 bytes and characters", "A\x9d" "2;PWNED\x9c - \xC2\x9b" "2J\xC2\x85",
       "A\\x9d" "2;PWNED\\x9c - \\xc2\\x9b" "2J\\xc2\\x85"},
      {"C1 bytes inside characters stay", "\xE2\x80\x9D" "quoted\xE2\x80\x9C \xC3\x80", "\xE2\x80\x9D" "quoted\xE2\x80\x9C \xC3\x80"},
      {"a C1 escape counts as it shows", std::string(300, '\x9b'),
       Times(25, "\\x9b") + kCut + Times(25, "\\x9b")},
      {"201 characters fit", digits.substr(0, 201), digits.substr(0, 201)},
      {"longer: the first and last 100", digits, digits.substr(0, 100) + kCut + digits.substr(200)},
      {"two-byte characters are never split", Times(300, "\xC3\xA9"),
       Times(100, "\xC3\xA9") + kCut + Times(100, "\xC3\xA9")},
      {"escapes are never split and count as they show", std::string(300, '\0'),
       Times(25, "\\x00") + kCut + Times(25, "\\x00")},
      {"a long quoted line keeps the message's end", "'" + std::string(5000000, '7') + "' is not a valid integer value",
       "'" + std::string(99, '7') + kCut + std::string(70, '7') + "' is not a valid integer value"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownMessage(c.message), c.shown) << c.why;
}

}  // namespace
}  // namespace tunevault
