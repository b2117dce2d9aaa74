/*
 * Holds two text orders, and the sort key built on them, to fixed cases: one order ignores the
 * case of ASCII letters, the other reads sizes by value. The column number decides which of the
 * two a sort key uses. The last test runs pairs of mixed texts through both the short prefix and
 * the full comparison, because a sort that looks at prefixes first goes wrong wherever the two
 * disagree.
 */
#include "table/comparetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunevault {
namespace {

// Reduces a result to -1, 0 or 1, so swapped arguments can be checked for the opposite direction
// without asking for the exact negative.
int Sign(int v) { return (v > 0) - (v < 0); }

// The expected result is a difference of bytes after folding to upper case, or of lengths when one
// text begins the other. "z" against "\xF6" gives 90 - 246 = -156; read as a signed char, the
// second byte would be -10 and the result 100, the opposite order.
struct Case {
  std::string a, b;
  int expected;  // the exact result
};

TEST(CompareTextNoCase, Table) {
  // The texts with a zero byte are built with an explicit length of 3. Without it both would end
  // at the zero, become "a" and compare equal.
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
  // Compares each text with all later ones, not just its neighbour, and in both directions, so an
  // order that is not transitive shows up too.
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
  // The values are equal, so the spelling has to break the tie; which of the two goes first is
  // left open.
  EXPECT_NE(CompareSizeText("-0.00 Mb", "0.00 Mb"), 0);
  // Not of the size form: ordered before every size, as texts among themselves.
  for (const char* text : {"1.5 Mb", "1.50", "1.50 mb", "1,50 Mb", ".50 Mb", "1.50 Mb ", "abc", "-", "- Mb"}) {
    // Zero is not the smallest size, since negative ones exist; the ascending list above covers
    // that side with "no size" before "-1.00 Mb".
    EXPECT_LT(CompareSizeText(text, "0.00 Mb"), 0) << text;
    EXPECT_EQ(CompareSizeText(text, text), 0) << text;
  }
  EXPECT_LT(CompareSizeText("", "abc"), 0);
  // Texts that are not sizes still fold case, so two spellings can tie here, unlike "01.50 Mb" and
  // "1.50 Mb".
  EXPECT_EQ(CompareSizeText("ABC", "abc"), 0);
}

TEST(CompareSortKey, SizeColumnByValueOthersAsText) {
  // By value 9.50 is below 10.23, but as text '9' comes after '1', so columns 0 and 1 give the
  // opposite sign for the same pair.
  EXPECT_LT(CompareSortKey(2, "9.50 Mb", "10.23 Mb"), 0);
  EXPECT_GT(CompareSortKey(0, "9.50 Mb", "10.23 Mb"), 0);
  EXPECT_GT(CompareSortKey(1, "9.50 Mb", "10.23 Mb"), 0);
}

// A smaller prefix must always mean "orders before"; equal prefixes are then
// settled by the full comparison.
TEST(SortKeyPrefix, AgreesWithTheComparison) {
  // The 30-digit size is more than a 64-bit integer can hold; its prefix must still not fall below
  // that of a smaller size.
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
  // Each pair comes up in both orders, so testing only "smaller" also covers "greater".
  for (int column = 0; column < 3; ++column)
    for (const std::string& a : texts)
      for (const std::string& b : texts)
        if (SortKeyPrefix(column, a) < SortKeyPrefix(column, b)) {
          EXPECT_LT(CompareSortKey(column, a, b), 0) << "column " << column << ": '" << a << "' vs '" << b << "'";
        }
}

}  // namespace
}  // namespace tunevault
