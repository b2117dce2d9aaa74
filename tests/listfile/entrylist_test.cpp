// The compact list of entries: reading by position and in order (from any
// position) agree with the entries put in, whatever their lengths, and kept lists keep exactly
// the entries chosen, sharing the texts.
#include "listfile/entrylist.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/listfile/listtext.h"

namespace tunevault {
namespace {

// Texts around the lengths where a length takes one more byte.
std::vector<SongEntry> MixedEntries(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  const size_t lengths[] = {0, 1, 5, 127, 128, 200, 16383, 16384};
  std::vector<SongEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const size_t a = lengths[random() % 8], s = lengths[random() % 8];
    entries.emplace_back(std::string(a, static_cast<char>('a' + i % 26)),
                         std::string(s, static_cast<char>('A' + i % 26)) + std::to_string(i));
  }
  return entries;
}

TEST(EntryList, ReadsBackByPositionAndInOrder) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{300}}) {
    const std::vector<SongEntry> entries = MixedEntries(count, static_cast<unsigned>(count));
    const EntryList list(entries);
    ASSERT_EQ(list.size(), count);
    EXPECT_EQ(list, entries);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(list[i], entries[i]) << i;
      EXPECT_EQ(list.AtOffset([&] {
        auto it = list.begin();
        std::advance(it, i);
        return it.offset();
      }()),
                entries[i])
          << i;
    }
  }
  EXPECT_EQ(EntryList({{"Bj\xc3\xb6rk ", "x"}, {"Abba ", "y"}}).LongestArtist(), 6);  // characters, not bytes
}

TEST(EntryList, KeptListsKeepTheChosenEntriesAndTheirLongestArtist) {
  const std::vector<SongEntry> entries = MixedEntries(500, 7);
  const EntryList list(entries);
  std::mt19937 random(11);
  std::vector<bool> keep(entries.size());
  std::vector<SongEntry> expected;
  for (size_t i = 0; i < entries.size(); ++i) {
    keep[i] = random() % 3 == 0;
    if (keep[i]) expected.push_back(entries[i]);
  }
  const EntryList kept = list.Kept(keep);
  EXPECT_EQ(kept, expected);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(kept[i], expected[i]) << i;
  EXPECT_EQ(kept.LongestArtist(), list.LongestArtist());

  // Kept again from the kept list: every other one of those.
  std::vector<bool> again(kept.size());
  std::vector<SongEntry> expectedAgain;
  for (size_t i = 0; i < kept.size(); ++i) {
    again[i] = i % 2 == 1;
    if (again[i]) expectedAgain.push_back(expected[i]);
  }
  EXPECT_EQ(kept.Kept(again), expectedAgain);
  EXPECT_EQ(list.Kept(std::vector<bool>(entries.size(), true)), entries);
  const EntryList none = list.Kept(std::vector<bool>(entries.size(), false));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());
  EXPECT_EQ(none.LongestArtist(), list.LongestArtist());
  EXPECT_EQ(list.Cleared().LongestArtist(), list.LongestArtist());
  EXPECT_TRUE(list.Cleared().empty());
}

// Iterating from any position, of a whole list and of a kept one, gives
// the entries from there to the end, and ends where the list ends.
TEST(EntryList, IteratesFromAnyPosition) {
  const std::vector<SongEntry> entries = MixedEntries(200, 5);
  const EntryList whole(entries);
  std::vector<bool> keep(entries.size());
  std::vector<SongEntry> keptEntries;
  for (size_t i = 0; i < entries.size(); ++i) {
    keep[i] = i % 3 != 1;
    if (keep[i]) keptEntries.push_back(entries[i]);
  }
  const std::pair<EntryList, std::vector<SongEntry>> lists[] = {{whole, entries}, {whole.Kept(keep), keptEntries}};
  for (const auto& [list, expected] : lists) {
    const size_t last = expected.size() - 1;
    for (const size_t start : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{130}, last}) {
      std::vector<SongEntry> read;
      for (auto it = list.IteratorAt(start); it != list.end(); ++it) read.emplace_back((*it).artist, (*it).song);
      EXPECT_EQ(read, std::vector<SongEntry>(expected.begin() + static_cast<std::ptrdiff_t>(start), expected.end()))
          << start;
    }
    EXPECT_EQ(list.IteratorAt(expected.size()), list.end());
    EXPECT_EQ(list.IteratorAt(0), list.begin());
  }
}

}  // namespace
}  // namespace tunevault
