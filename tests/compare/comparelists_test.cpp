/*
 * Checks CompareLists in three ways: against a table of worked cases, by comparing its own results
 * a second time, and against LiteralCompareLists on random lists. The table cases also go through
 * LiteralCompareLists, so the reference that the random test relies on is itself held to expected
 * values written by hand. Results are compared as whole vectors, so the order of the remaining
 * entries counts as well as which ones remain.
 */
#include "compare/comparelists.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/compare/literal_compare.h"
#include "tests/compare/songentries.h"

namespace tunevault {

// Prints a view as the entries are printed, so a failure shows which texts
// differ.
void PrintTo(const EntryView& entry, std::ostream* out) { *out << '"' << entry.artist << "\" / \"" << entry.song << '"'; }

namespace {

using List = std::vector<SongEntry>;

// One row of the table: the two input lists, then what must be left of each once the shared songs
// are taken out. The left lists keep the order of their inputs.
struct CompareCase {
  const char* name;
  List own;
  List friends;
  List ownLeft;
  List friendLeft;
};

TEST(CompareLists, Examples) {
  // Entries pair on artist and song joined by " - ": "A - B" with "C" and "A" with "B - C" both
  // give "A - B - C", so they cancel. Each pairing uses up one entry per side. In the last row,
  // three own A/1 meet two, and one own B/2 meets two, which leaves one A/1 here and C/3, B/2
  // there.
  const CompareCase cases[] = {
      {"shared songs leave both sides",
       {{"A", "1"}, {"B", "2"}, {"C", "3"}},
       {{"B", "2"}, {"D", "4"}},
       {{"A", "1"}, {"C", "3"}},
       {{"D", "4"}}},
      {"nothing shared keeps both lists, first entries included",
       {{"A", "1"}},
       {{"B", "2"}},
       {{"A", "1"}},
       {{"B", "2"}}},
      {"two equal own entries against one friend entry leave one",
       {{"A", "1"}, {"A", "1"}, {"B", "2"}},
       {{"A", "1"}},
       {{"A", "1"}, {"B", "2"}},
       {}},
      {"one own entry against two equal friend entries leaves one",
       {{"A", "1"}},
       {{"A", "1"}, {"A", "1"}},
       {},
       {{"A", "1"}}},
      {"case counts", {{"Abba ", "SOS"}}, {{"ABBA ", "SOS"}}, {{"Abba ", "SOS"}}, {{"ABBA ", "SOS"}}},
      {"trailing spaces count", {{"Abba ", "SOS"}}, {{"Abba", "SOS"}}, {{"Abba ", "SOS"}}, {{"Abba", "SOS"}}},
      {"a song holding \" - \" comes back whole",
       {{"Abba ", "SOS - Live"}, {"X", "1"}},
       {{"Y", "2"}},
       {{"Abba ", "SOS - Live"}, {"X", "1"}},
       {{"Y", "2"}}},
      {"an artist holding \" - \" stays in the artist column",
       {{"A - B", "C"}, {"Q - R", "S"}},
       {{"Z", "9"}},
       {{"A - B", "C"}, {"Q - R", "S"}},
       {{"Z", "9"}}},
      {"the joined text matches across different splits",
       {{"A - B", "C"}, {"K", "1"}},
       {{"A", "B - C"}, {"L", "2"}},
       {{"K", "1"}},
       {{"L", "2"}}},
      {"empty texts are entries too", {{"", ""}, {"", "x"}}, {{"", ""}}, {{"", "x"}}, {}},
      {"empty friend's side", {{"A", "1"}, {"B", "2"}}, {}, {{"A", "1"}, {"B", "2"}}, {}},
      {"empty own side", {}, {{"A", "1"}}, {}, {{"A", "1"}}},
      {"both sides empty", {}, {}, {}, {}},
      {"pairs one for one in order, interleaved",
       {{"A", "1"}, {"B", "2"}, {"A", "1"}, {"A", "1"}},
       {{"A", "1"}, {"C", "3"}, {"A", "1"}, {"B", "2"}, {"B", "2"}},
       {{"A", "1"}},
       {{"C", "3"}, {"B", "2"}}},
  };
  for (const CompareCase& c : cases) {
    // The EXPECT checks let the loop go on after a mismatch, so the trace is what ties each
    // failure to its row.
    SCOPED_TRACE(c.name);
    const CompareResult result = CompareLists(c.own, c.friends);
    EXPECT_EQ(result.ownLeft, c.ownLeft);
    EXPECT_EQ(result.friendLeft, c.friendLeft);
    const testing::LiteralResult literal = testing::LiteralCompareLists(c.own, c.friends);
    EXPECT_EQ(literal.ownLeft, c.ownLeft) << "the reference procedure disagrees with the table";
    EXPECT_EQ(literal.friendLeft, c.friendLeft) << "the reference procedure disagrees with the table";
  }
}

TEST(CompareLists, ASecondCompareChangesNothing) {
  const List own = {{"A", "1"}, {"A", "1"}, {"B", "2"}, {"C", "3"}};
  const List friends = {{"A", "1"}, {"C", "3"}, {"D", "4"}, {"D", "4"}};
  // One A/1 and the C/3 pair off, leaving A/1, B/2 against D/4, D/4. The duplicates that stay must
  // not cancel within their own side.
  const CompareResult first = CompareLists(own, friends);
  const CompareResult second = CompareLists(first.ownLeft, first.friendLeft);
  EXPECT_EQ(second.ownLeft, first.ownLeft);
  EXPECT_EQ(second.friendLeft, first.friendLeft);
}

// Random lists drawn from a few short texts, so that most entries have
// duplicates on both sides and joined texts collide across different
// splits; the result must be exactly the reference procedure's.
TEST(CompareLists, AgreesWithTheReferenceOnRandomListsWithDuplicates) {
  const std::vector<std::string> artists = {"A", "A - B", "B", "", " ", "a", "A "};
  const std::vector<std::string> songs = {"B", "B - C", "C", "", " - ", "b", "C "};
  // The fixed seed makes a failing round come up again on the next run with the same standard
  // library.
  std::mt19937 random(20261221);
  auto list = [&](size_t size) { return testing::RandomEntries(random, artists, songs, size); };
  for (int round = 0; round < 300; ++round) {
    // Both bounds are inclusive, so empty lists can occur. The seven artists and seven songs make
    // 49 pairs, so a list of 60 must repeat some.
    const List own = list(std::uniform_int_distribution<size_t>(0, 60)(random));
    const List friends = list(std::uniform_int_distribution<size_t>(0, 60)(random));
    const testing::LiteralResult expected = testing::LiteralCompareLists(own, friends);
    const CompareResult result = CompareLists(own, friends);
    // ASSERT stops at the first round that differs, as later rounds would add little but noise.
    ASSERT_EQ(result.ownLeft, expected.ownLeft) << "round " << round;
    ASSERT_EQ(result.friendLeft, expected.friendLeft) << "round " << round;
  }
}

}  // namespace
}  // namespace tunevault
