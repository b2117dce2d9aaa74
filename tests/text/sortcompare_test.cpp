#include "text/sortcompare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/megabytetext.h"

namespace tunevault {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

struct Case {
  std::string a, b;
  int expected;  // the exact result
};

TEST(CompareTextNoCase, Table) {
  const std::vector<Case> cases = {
      {"", "", 0},
      {"", "a", -1},  // the empty text before every other
      {"a", "", 1},
      {"abc", "ABC", 0},  // ASCII letters fold
      {"Beatles", "bEATLES", 0},
      {"abc", "abd", 'C' - 'D'},
      {"ab", "abc", -1},  // a beginning orders first, by the length difference
      {"abcde", "AB", 3},
      {"Z", "\xD6", 'Z' - 0xD6},       // bytes above 0x7F after every ASCII byte, unsigned
      {"\xD6", "\xF6", 0xD6 - 0xF6},   // and never folded
      {"z", "\xF6", 'Z' - 0xF6},
      {"_", "z", '_' - 'Z'},  // [ \ ] ^ _ ` after the letters, since letters compare as upper case
      {"[", "a", '[' - 'A'},
      {"`", "Z", '`' - 'Z'},
      {"a", "_", 'A' - '_'},
      {"A", "a", 0},
      {"@", "a", '@' - 'A'},
      {"1", "a", '1' - 'A'},
      {std::string("a\0b", 3), std::string("a\0c", 3), 'B' - 'C'},  // bytes, not C strings
      {"\xE4", "\xC4", 0xE4 - 0xC4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareTextNoCase(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
    EXPECT_EQ(Sign(CompareTextNoCase(c.b, c.a)), -Sign(c.expected)) << "reversed '" << c.a << "' vs '" << c.b << "'";
  }
}

TEST(CompareSizeText, OrdersByValue) {
  // Ascending by value, where text order would put 10.23 before 2.00 and 9.50.
  const std::vector<std::string> ascending = {"",        "no size", "-1.00 Mb", "0.00 Mb",  "0.13 Mb", "0.98 Mb",
                                              "1.50 Mb", "2.00 Mb", "9.50 Mb",  "10.23 Mb", "99.99 Mb",
                                              "100.00 Mb", "4096.00 Mb", "123456789012345678901234567890.00 Mb"};
  for (size_t i = 0; i < ascending.size(); ++i) {
    EXPECT_EQ(CompareSizeText(ascending[i], ascending[i]), 0) << ascending[i];
    for (size_t j = i + 1; j < ascending.size(); ++j) {
      EXPECT_LT(CompareSizeText(ascending[i], ascending[j]), 0) << ascending[i] << " before " << ascending[j];
      EXPECT_GT(CompareSizeText(ascending[j], ascending[i]), 0) << ascending[j] << " after " << ascending[i];
    }
  }
}

TEST(CompareSizeText, OnlyEqualTextsAreEqualKeys) {
  EXPECT_LT(CompareSizeText("01.50 Mb", "1.50 Mb"), 0) << "same value, spelled differently";
  EXPECT_LT(CompareSizeText("1.50 Mb", "1.51 Mb"), 0);
  EXPECT_NE(CompareSizeText("-0.00 Mb", "0.00 Mb"), 0);
  // Not of the size form: ordered before every size, as texts among themselves.
  for (const char* text : {"1.5 Mb", "1.50", "1.50 mb", "1,50 Mb", ".50 Mb", "1.50 Mb ", "abc", "-", "- Mb"}) {
    EXPECT_LT(CompareSizeText(text, "0.00 Mb"), 0) << text;
    EXPECT_EQ(CompareSizeText(text, text), 0) << text;
  }
  EXPECT_LT(CompareSizeText("", "abc"), 0);
  EXPECT_EQ(CompareSizeText("ABC", "abc"), 0);
}

TEST(CompareSortKey, SizeColumnByValueOthersAsText) {
  EXPECT_LT(CompareSortKey(2, "9.50 Mb", "10.23 Mb"), 0);
  EXPECT_GT(CompareSortKey(0, "9.50 Mb", "10.23 Mb"), 0);
  EXPECT_GT(CompareSortKey(1, "9.50 Mb", "10.23 Mb"), 0);
}

// A smaller prefix must always mean "orders before"; equal prefixes are then
// settled by the full comparison.
TEST(SortKeyPrefix, AgreesWithTheComparison) {
  const std::vector<std::string> texts = {"",
                                          std::string("\0", 1),
                                          std::string("a\0", 2),
                                          "a",
                                          "A",
                                          "ab",
                                          "The Beatles",
                                          "THE BEATLES",
                                          "The Beach Boys",
                                          "The Beatle",
                                          "The Beatles 2",
                                          "\xD6sten",
                                          "\xF6sten",
                                          "_x",
                                          "zzzzzzzzz",
                                          "0.00 Mb",
                                          "-0.00 Mb",
                                          "-3.25 Mb",
                                          "0.13 Mb",
                                          "9.50 Mb",
                                          "10.23 Mb",
                                          "01.00 Mb",
                                          "1.00 Mb",
                                          "1.00 MB",
                                          "9999999999999999.99 Mb",
                                          "99999999999999999.99 Mb",
                                          "100000000000000000.00 Mb",
                                          "-100000000000000000.00 Mb",
                                          "123456789012345678901234567890.00 Mb",
                                          "no size"};
  for (int column = 0; column < 3; ++column)
    for (const std::string& a : texts)
      for (const std::string& b : texts)
        if (SortKeyPrefix(column, a) < SortKeyPrefix(column, b)) {
          EXPECT_LT(CompareSortKey(column, a, b), 0) << "column " << column << ": '" << a << "' vs '" << b << "'";
        }
}

// Texts whose differences fall at every place a seven-byte step can cut them:
// long shared beginnings, case variants, bytes of 0x80 and above, zero bytes,
// empty texts, and lengths on both sides of 7, 14 and 21.
std::vector<std::string> ChunkTexts() {
  std::vector<std::string> texts = {"", std::string("\0", 1), std::string(7, '\0'), std::string(8, '\0'), "a", "A",
                                    "_", "\xD6", "\xF6", "\xFF"};
  for (const std::string& stem : {std::string("Collected "), std::string("ABCDEF"), std::string("ABCDEFG"),
                                  std::string("abcdefgh"), std::string("The Complete Collected Recordings Of ")}) {
    for (const std::string& tail : {std::string(), std::string("a"), std::string("B"), std::string("\xD6"),
                                    std::string("\0", 1), std::string("zz"), std::string("[x")}) {
      texts.push_back(stem + tail);
      std::string upper = stem + tail;
      for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      texts.push_back(upper);
    }
  }
  return texts;
}


// Comparing seven bytes at a time, the way the sort does, must give the
// comparison's own answer for every pair.
TEST(FoldedChunk, StepByStepAgreesWithCompareTextNoCase) {
  const std::vector<std::string> texts = ChunkTexts();
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      int stepped = 0;
      for (size_t depth = 0;; depth += 7) {
        const std::uint64_t x = FoldedChunk(a, depth);
        const std::uint64_t y = FoldedChunk(b, depth);
        if (x != y) {
          stepped = x < y ? -1 : 1;
          break;
        }
        if ((x & 0xFF) < 7) break;  // both ended: equal keys
        ASSERT_LT(depth, 100u) << "the steps must end";
      }
      EXPECT_EQ(stepped, Sign(CompareTextNoCase(a, b))) << "'" << a << "' vs '" << b << "'";
    }
  }
}

TEST(FoldedChunk, FoldsOnlyTheAsciiLettersAndCountsWhatIsLeft) {
  EXPECT_EQ(FoldedChunk("abcdefgh", 0), FoldedChunk("ABCDEFGXYZ", 0));
  EXPECT_EQ(FoldedChunk("az{`@", 0), (std::uint64_t{'A'} << 56 | std::uint64_t{'Z'} << 48 | std::uint64_t{'{'} << 40 |
                                      std::uint64_t{'`'} << 32 | std::uint64_t{'@'} << 24 | 5));
  EXPECT_EQ(FoldedChunk("\xE1\xF6", 0), (std::uint64_t{0xE1} << 56 | std::uint64_t{0xF6} << 48 | 2));
  EXPECT_EQ(FoldedChunk("abcdefgh", 7), (std::uint64_t{'H'} << 56 | 1));
  EXPECT_EQ(FoldedChunk("abc", 7), 0u) << "past the end";
  EXPECT_EQ(FoldedChunk("", 0), 0u);
}

TEST(IsPlainSizeText, OnlyTheSpellingTheSearchWrites) {
  for (const char* text : {"0.00 Mb", "0.98 Mb", "10.23 Mb", "-1.50 Mb", "4096.00 Mb", "9999999999999999.99 Mb"})
    EXPECT_TRUE(IsPlainSizeText(text)) << text;
  for (const char* text : {"", "x", "00.00 Mb", "01.50 Mb", "-0.00 Mb", "-01.00 Mb", "1.50 MB", "1.5 Mb", "1.50 Mb ",
                           "12345678901234567.00 Mb"})
    EXPECT_FALSE(IsPlainSizeText(text)) << text;
}

// The key of a size taken from its bytes is the key of the text MegabyteText
// makes of them, at every rounding edge and at the ends of the range.
TEST(SizeSortKey, IsTheKeyOfTheSizeText) {
  std::vector<int64_t> sizes = {0, 1, 5242, 5243, 5244, 131071, 131072, 1048575, 1048576, 10480000,
                                std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
  for (size_t k = 0, n = sizes.size(); k < n; ++k)
    if (sizes[k] != std::numeric_limits<int64_t>::min()) sizes.push_back(-sizes[k]);
  std::mt19937_64 random(7);
  for (int k = 0; k < 2000; ++k) sizes.push_back(static_cast<int64_t>(random() >> (random() % 64)) * (k % 2 ? 1 : -1));
  for (int64_t bytes : sizes) {
    const std::string text = MegabyteText(bytes);
    bool plain = false;
    EXPECT_EQ(SizeSortKey(bytes, plain), SortKeyPrefix(2, text)) << bytes;
    EXPECT_EQ(plain, IsPlainSizeText(text)) << bytes;
  }
}

}  // namespace
}  // namespace tunevault
