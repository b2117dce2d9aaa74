// Characters counted and skipped many bytes at a time give what reading one
// character at a time gives, for texts of every mix: ASCII, characters of
// two, three and four bytes, and bytes that begin no character, wherever
// they fall across the blocks looked at together.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8chars.h"

namespace tunevault {
namespace {

// The characters of `text`, one at a time.
std::vector<size_t> Starts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < text.size(); pos += CharBytesAt(text, pos)) starts.push_back(pos);
  return starts;
}

TEST(Utf8Chars, CountsAndSkipsAsOneCharacterAtATime) {
  std::mt19937 random(17);
  const std::vector<std::string> pieces = {
      "a",  " ",    "abcdefgh", "é",        "ö",        "ß",            "Ω",                "ж",           "߿",
      "日", "€",    "😀",       "\xc2\x80", "\xff",     "\x80",         "\xc3",             "\xe6\x97",
      "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3\xc3\xa9"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Mostly long runs of one kind, as names are, now and then mixed.
    const std::string& run = pieces[random() % pieces.size()];
    for (size_t i = 0, count = random() % 60; i < count; ++i)
      text += random() % 4 == 0 ? pieces[random() % pieces.size()] : run;
    const std::vector<size_t> starts = Starts(text);
    ASSERT_EQ(CharCount(text), static_cast<int64_t>(starts.size())) << round;
    for (int64_t chars = -1; chars <= static_cast<int64_t>(starts.size()) + 1; ++chars) {
      const auto n = static_cast<size_t>(chars);
      const size_t expected = chars <= 0 ? 0 : n < starts.size() ? starts[n] : text.size();
      ASSERT_EQ(SkipChars(text, chars), expected) << round << " skipping " << chars;
    }
  }
}

}  // namespace
}  // namespace tunevault
