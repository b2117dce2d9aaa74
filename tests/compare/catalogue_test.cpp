// Sides of several lists: the names the lists go by, a side's entries and
// union, a compare of such sides (what is left stays with its list, the
// loose pairs are the pass's own), the folding that find uses, find and
// doubles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "compare/catalogue.h"
#include "compare/comparelists.h"
#include "compare/doubles.h"
#include "compare/findsongs.h"
#include "compare/listname.h"
#include "compare/loosekey.h"
#include "compare/loosepairlist.h"
#include "compare/loosepairs.h"
#include "compare/readcatalogue.h"
#include "compare/sidecompare.h"
#include "compare/texttable.h"
#include "listfile/songlist.h"
#include "table/songtable.h"
#include "tests/compare/songentries.h"
#include "tests/filebytes.h"

namespace tunevault {
namespace {

using Entries = std::vector<SongEntry>;

// Copies a list, in its order, into a plain vector that EXPECT_EQ can compare with a literal.
// Checks made through it therefore cover order and repeats as well as content.
Entries AsEntries(const EntryList& list) {
  Entries out;
  for (const EntryView entry : list) out.emplace_back(entry.artist, entry.song);
  return out;
}

// A side's entries with their list names, as "artist/song@list".
std::vector<std::string> Listed(const Catalogue& side) {
  std::vector<std::string> out;
  // Goes by position because ListNameAt takes one: a position counts through all the lists of the
  // side, not within a single list.
  for (size_t i = 0; i < side.size(); ++i)
    out.push_back(std::string(side[i].artist) + "/" + std::string(side[i].song) + "@" +
                  std::string(side.ListNameAt(i)));
  return out;
}

// Builds a side in memory, without files. Each list gets the same width, and a list without
// entries is passed on too, so it still counts as a list though no position falls in it.
Catalogue Side(std::vector<std::pair<std::string, Entries>> lists, int32_t width = 8) {
  std::vector<NamedList> named;
  for (auto& [name, entries] : lists) named.push_back({name, EntryList(entries), width});
  return Catalogue(std::move(named));
}

// Gives a test a folder of its own and removes it with its contents when the object goes out of
// scope. Paths made with operator/ are only good while the object lives.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the name it picks over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/tunevault-catalogue-XXXXXX";
    path_ = ::mkdtemp(dir);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // Only joins the texts; no file is made. The missing-file test below relies on that for
  // gone.txt.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Puts artists in column 0 and songs in column 1, starting at row 1, so entry 0 lands in row 1 and
// row 0 is left alone. The count the tests hand to the writers is the number of entries, without
// row 0.
SongTable TableOf(const Entries& entries) {
  SongTable table(2);
  for (size_t i = 0; i < entries.size(); ++i) {
    table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
    table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
  }
  return table;
}

// Writes each kind of list, reads it back and asks for its name. A tag wins, with its outer blanks
// dropped and its inner ones kept: " x  y " gives "x  y". With an empty tag, or in the compare
// form, which takes none, the file name is used.
TEST(ListName, TheLocationTagOrTheFileName) {
  TempFolder folder;
  const Entries songs{{"Abba ", " SOS"}, {"Beatles ", " Help"}};
  struct Case {
    const char* file;
    std::string tag;       // Save List's tag; none: the compare window's form
    bool compareForm;
    std::string expected;
  };
  const Case cases[] = {
      {"disk1.txt", "Disk 1", false, "Disk 1"},
      {"spaced.txt", " x  y ", false, "x  y"},
      {"untagged.txt", "", false, "untagged.txt"},
      {"compared.txt", "", true, "compared.txt"},
  };
  for (const Case& c : cases) {
    const std::string path = folder / c.file;
    int width = 0;
    const SongTable table = TableOf(songs);
    const Status written = c.compareForm ? WriteCompareList(path, table, 2, 8)
                                         : WriteSongList(path, table, 2, c.tag, width);
    ASSERT_TRUE(written.ok()) << written.message;
    SongList list;
    ASSERT_TRUE(ReadSongList(path, list).ok());
    EXPECT_EQ(ListName(path, list), c.expected) << c.file;
  }
  // A plain list of names and a playlist have no tag.
  WriteWholeFile(folder / "plain.txt", "Abba - SOS\r\nYes - Owner  Disk 9\r\n");
  // The second line of plain.txt ends in two blanks and "Disk 9", much as a tag might look, yet
  // the list must still go by its file name.
  WriteWholeFile(folder / "mix.m3u", "#EXTM3U\n/m/Abba - SOS.mp3\n");
  for (const char* name : {"plain.txt", "mix.m3u"}) {
    SongList list;
    ASSERT_TRUE(ReadSongList(folder / name, list).ok()) << name;
    EXPECT_EQ(ListName(folder / name, list), name);
  }
  // With no slash in the path, the whole text is the file name.
  EXPECT_EQ(FileNameOf("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(FileNameOf("c.txt"), "c.txt");
}

// Reads two files into one side, then checks that a failed read leaves the side as it was. On
// reading, the artist keeps its trailing blank while the song loses its leading one: " SOS" comes
// back as "SOS".
TEST(ReadCatalogue, OpensEveryListOrNone) {
  TempFolder folder;
  int width = 0;
  ASSERT_TRUE(WriteSongList(folder / "a.txt", TableOf({{"Abba ", " SOS"}}), 1, "Disk A", width).ok());
  ASSERT_TRUE(WriteSongList(folder / "b.txt", TableOf({{"Yes ", " Owner"}, {"Zappa ", " Peaches"}}), 2, "", width).ok());
  Catalogue side;
  std::string failed;
  ASSERT_TRUE(ReadCatalogue({folder / "a.txt", folder / "b.txt"}, side, failed).ok());
  EXPECT_EQ(Listed(side), (std::vector<std::string>{"Abba /SOS@Disk A", "Yes /Owner@b.txt", "Zappa /Peaches@b.txt"}));
  // 6 is the length of "Zappa ", the longest artist here with its trailing blank; it comes from
  // the second list, so the width is not simply the first list's.
  EXPECT_EQ(side.Width(), 6);

  // The side already holds three entries, and the first path of the next read is good. Were
  // entries added as each file is read, the failure on the second file would leave a changed side,
  // which the comparison with this copy would show.
  const Catalogue before = side;
  const Status status = ReadCatalogue({folder / "a.txt", folder / "gone.txt"}, side, failed);
  EXPECT_EQ(status.message, "File not found");
  EXPECT_EQ(failed, folder / "gone.txt");
  EXPECT_EQ(Listed(side), Listed(before));
}

TEST(Catalogue, PositionsUnionAndWhatACompareLeaves) {
  // Disk 2 is empty on purpose: it counts among the 3 lists but owns no position, so position 2
  // must step over it and be named Disk 3.
  const Catalogue own = Side({{"Disk 1", {{"A", "1"}, {"B", "2"}}}, {"Disk 2", {}}, {"Disk 3", {{"C", "3"}, {"B", "2"}}}});
  EXPECT_EQ(own.size(), 4u);
  EXPECT_EQ(own.ListCount(), 3u);
  EXPECT_EQ(Listed(own), (std::vector<std::string>{"A/1@Disk 1", "B/2@Disk 1", "C/3@Disk 3", "B/2@Disk 3"}));
  // The union is the lists end to end, not a set: B/2 is there twice, at positions 1 and 3.
  EXPECT_EQ(AsEntries(own.Union()), (Entries{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"B", "2"}}));

  // The union compares as one list: the first B/2 pairs, the second stays
  // with its list.
  const Catalogue friends = Side({{"f.txt", {{"B", "2"}, {"D", "4"}}}});
  const SideCompareResult result = CompareSides(own, friends, Matching::kExact);
  EXPECT_EQ(Listed(result.ownLeft), (std::vector<std::string>{"A/1@Disk 1", "C/3@Disk 3", "B/2@Disk 3"}));
  EXPECT_EQ(Listed(result.friendLeft), (std::vector<std::string>{"D/4@f.txt"}));
  EXPECT_EQ(result.counts.paired, 1u);
  EXPECT_TRUE(result.loosePairs.empty());

  // Cleared: one empty list that saves with the widest padding.
  const Catalogue cleared = own.Cleared();
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(cleared.ListCount(), 1u);
}

// On random lists shared among several lists a side, a compare of the sides
// leaves exactly what a compare of the joined lists leaves.
TEST(Catalogue, ComparesAsTheJoinedLists) {
  // The fixed seed gives the same lists on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  // Several words differ only in case, a mark or a leading "The", so the loose pass has pairs to
  // find that the exact one leaves.
  const std::vector<std::string> artists{"Abba", "ABBA", "abba!", "Yes", "The Yes"};
  const std::vector<std::string> songs{"SOS", "sos", "Owner", "Owner!"};
  for (int round = 0; round < 30; ++round) {
    std::vector<std::pair<std::string, Entries>> ownLists, friendLists;
    Entries ownAll, friendAll;
    for (int l = 0; l < 3; ++l) {
      // Zero to five entries a list, so empty lists turn up among the three, and a side holds at
      // most fifteen.
      Entries part = testing::RandomEntries(random, artists, songs, random() % 6);
      // The same part goes into the joined list and into the side's own list, in the same order.
      // That keeps position i the same song in both, which the comparisons of what is left depend
      // on.
      ownAll.insert(ownAll.end(), part.begin(), part.end());
      ownLists.emplace_back("own " + std::to_string(l), part);
      part = testing::RandomEntries(random, artists, songs, random() % 6);
      friendAll.insert(friendAll.end(), part.begin(), part.end());
      friendLists.emplace_back("friend " + std::to_string(l), part);
    }
    for (const Matching matching : {Matching::kExact, Matching::kLoose}) {
      const SideCompareResult sides = CompareSides(Side(ownLists), Side(friendLists), matching);
      const CompareResult joined = CompareLists(EntryList(ownAll), EntryList(friendAll), matching);
      EXPECT_EQ(AsEntries(sides.ownLeft.Union()), AsEntries(joined.ownLeft));
      EXPECT_EQ(AsEntries(sides.friendLeft.Union()), AsEntries(joined.friendLeft));
      EXPECT_EQ(sides.counts.paired, joined.paired);
      EXPECT_EQ(sides.counts.looselyPaired, joined.looselyPaired);
      EXPECT_EQ(sides.loosePairs.size(), joined.looselyPaired);
    }
  }
}

// Pairs hold the own position first, then the friend's, in own order: Björk at 0 meets BJORK at 1,
// Abba at 1 meets ABBA at 0. The blank entries on both sides stay unpaired, and so does the second
// Abba, as the friend's only one is taken.
TEST(LoosePairList, PairsWhatTheLoosePassPairs) {
  const EntryList own({{"Björk ", "Jóga"}, {"Abba ", "SOS"}, {"Beatles ", "Help"}, {"  ", " "}, {"Abba", "S.O.S."}});
  const EntryList friends({{"ABBA", "sos"}, {"BJORK", "joga"}, {" ", "  "}, {"Doors", "Crystal Ship"}});
  const PositionPairs pairs = LoosePairList(own, friends);
  EXPECT_EQ(pairs, (PositionPairs{{0, 1}, {1, 0}}));
  // PairLoosely gets copies, so own and friends stay whole for the table below, where the pairs'
  // positions must still fit them. Both ways must agree on the number of pairs.
  EntryList ownLeft = own, friendLeft = friends;
  EXPECT_EQ(PairLoosely(ownLeft, friendLeft), pairs.size());
  const TextTable table = LoosePairsTable(Side({{"o", AsEntries(own)}}), Side({{"f", AsEntries(friends)}}), pairs);
  EXPECT_EQ(table.Cell(2, 0), "Friend's artist");
  EXPECT_EQ(table.Cell(0, 1), "Björk ");
  EXPECT_EQ(table.Cell(3, 1), "joga");
  // The heading row, the two pairs and one row more. Row 1 shows the first pair, with the own song
  // in columns 0 and 1 and the friend's in 2 and 3.
  EXPECT_EQ(table.RowCount(), 4);
}

// Find folds as a loose compare folds; its shortcut past ASCII texts that
// cannot hold the text looked for changes nothing.
TEST(FindSongs, FoldsAsALooseCompareFolds) {
  struct Case {
    std::string field, text;
    bool found;
  };
  // The text may match inside a word, as "dream" does in "Dreams", but word breaks and word order
  // count: neither "dreamroad" nor "road dream" is in "Dream Road". Both "&" and "+" between words
  // fold to "and".
  const Case cases[] = {
      {"Björk - Jóga!", "BJORK JOGA", true},
      {"  AC/DC  ", "ac dc", true},
      {"Straße", "STRASSE", true},
      {"Motörhead", "motorhead", true},
      {"Motörhead", "motorheads", false},
      {"Sigur Rós – Hoppípolla", "ros hopp", true},  // a dash of three bytes
      {"Ça plane pour moi", "ca plane", true},
      {"Beyonce\xcc\x81", "beyonce", true},  // a combining accent
      {"ΆΛΦΑ", "αλφα", true},
      {"ﬁne", "fine", true},
      {"Ember & Ash", "ember and ash", true},
      {"Ember & Ash", "and", true},
      {"Salt+Pepa", "t and p", true},
      {"Band", "&", false},  // "&" alone is a name of its own, as "!!!" is
      {"!!!", "!!!", true},
      {"!!!", "???", false},
      {"Dream Road", "dreamroad", false},
      {"Dream Road", "road dream", false},
      {"Dreams", "dream", true},
      {"anything", "  ", true},  // folds to nothing: every entry
  };
  for (const Case& c : cases) {
    // The song is left empty, so a match can only come from the field under test.
    const Catalogue side = Side({{"list", {{c.field, ""}}}});
    EXPECT_EQ(!FindSongs(side, c.text).empty(), c.found) << c.field << " / " << c.text;
    // Checks the same answer against the rule itself: the folded text is empty or lies within the
    // folded field. The fixed answers alone would not show that find and LooseFold agree.
    EXPECT_EQ(!FindSongs(side, c.text).empty(),
              LooseFold(c.text).empty() || LooseFold(c.field).find(LooseFold(c.text)) != std::string::npos)
        << c.field << " / " << c.text;
  }
}

// Positions run on through the lists, so Disk 2 starts at 3. "e" is in both "Beatles" and "Help!",
// yet position 4 is given once. Dots fold to breaks, so "t n t" finds "T.N.T." and "tnt" does not.
TEST(FindSongs, ArtistOrSongHoldsTheText) {
  const Catalogue side = Side({{"Disk 1", {{"Björk ", "Jóga"}, {"AC/DC ", "T.N.T."}, {"Abba ", "SOS"}}},
                               {"Disk 2", {{"!!! ", "Heart"}, {"Beatles ", "Help!"}}}});
  const std::pair<std::string, std::vector<size_t>> cases[] = {
      {"BJORK", {0}},  {"jog", {0}},  {"ac dc", {1}},     {"tnt", {}},  {"t n t", {1}},
      {"HELP", {4}},   {"e", {3, 4}}, {"!!!", {3}},       {"zzz", {}},  {"", {0, 1, 2, 3, 4}},
  };
  for (const auto& [text, found] : cases) EXPECT_EQ(FindSongs(side, text), found) << text;
}

TEST(FindSongs, LargeSidesFindTheSameOnThreads) {
  std::mt19937 random(3);
  const Entries many = testing::RandomEntries(random, {"Abba", "Björk", "Yes"}, {"SOS", "Jóga", "Owner"}, 100'000);
  // The second list repeats the first five entries, so any matches among them must follow at
  // positions 100,000 to 100,004, in order, after those of the first list.
  const Catalogue side = Side({{"one", many}, {"two", Entries(many.begin(), many.begin() + 5)}});
  std::vector<size_t> expected;
  for (size_t i = 0; i < side.size(); ++i)
    if (LooseFold(side[i].artist).find("bjo") != std::string::npos || LooseFold(side[i].song).find("bjo") != std::string::npos)
      expected.push_back(i);
  EXPECT_EQ(FindSongs(side, "BJÖ"), expected);
}

// Groups lie one after another in positions, and groupEnds holds where each stops: ends 2, 4, 6
// cut 0 5, 2 6 and 3 7. Groups come in the order of their first entries. Position 8 is blank too,
// but its joined text has its blanks placed differently, so it stays out, even loosely.
TEST(FindDoubles, SongsHeldMoreThanOnceGrouped) {
  const Catalogue side = Side({{"Disk 1", {{"Abba ", "SOS"}, {"Yes ", "Owner"}, {"A - B", "C"}, {" ", " "}}},
                               {"Disk 2", {{"ABBA", "sos!"}, {"Abba ", "SOS"}, {"A", "B - C"}, {" ", " "}, {"  ", ""}}}});
  const Doubles exact = FindDoubles(side, Matching::kExact);
  // Joined alike: "A - B - C" both ways; the blank entries alike.
  EXPECT_EQ(exact.positions, (std::vector<size_t>{0, 5, 2, 6, 3, 7}));
  EXPECT_EQ(exact.groupEnds, (std::vector<size_t>{2, 4, 6}));
  EXPECT_EQ(DoublesSummary(exact), "3 songs held more than once (6 entries)");

  const Doubles loose = FindDoubles(side, Matching::kLoose);
  // The loose match adds "ABBA/sos!" at 4 to the first group, which moves each later end up by
  // one.
  EXPECT_EQ(loose.positions, (std::vector<size_t>{0, 4, 5, 2, 6, 3, 7}));
  EXPECT_EQ(loose.groupEnds, (std::vector<size_t>{3, 5, 7}));

  // Row 0 is the heading, so row 2 shows the second position, 4: ABBA on Disk 2.
  const TextTable table = DoublesTable(side, loose);
  EXPECT_EQ(table.Cell(2, 0), "Location");
  EXPECT_EQ(table.Cell(0, 2), "ABBA");
  EXPECT_EQ(table.Cell(2, 2), "Disk 2");

  EXPECT_EQ(DoublesSummary(FindDoubles(Side({{"x", {{"A", "1"}}}}), Matching::kExact)),
            "0 songs held more than once (0 entries)");
}

// Groups found by hash are checked by text: on random lists, every group
// holds only equal songs, and every song held twice is in one.
TEST(FindDoubles, AgreesWithCountingTheTexts) {
  std::mt19937 random(11);
  // Few words make many repeats. "Y" with "es - Owner" joins as "Y - es - Owner" and must stay
  // apart from "Yes - Owner", though without the separator the two would run together alike.
  const Entries many = testing::RandomEntries(random, {"Abba", "ABBA", "Yes", "Y"}, {"SOS", "sos", "es - Owner", "Owner"}, 500);
  // Cut at 200 so that groups can span both lists, while a position in the side remains the index
  // in many.
  const Catalogue side = Side({{"a", Entries(many.begin(), many.begin() + 200)}, {"b", Entries(many.begin() + 200, many.end())}});
  for (const Matching matching : {Matching::kExact, Matching::kLoose}) {
    // The key two entries must share to count as one song. No word here is blank, so the loose key
    // needs no fallback to the texts.
    const auto keyOf = [&](size_t i) {
      return matching == Matching::kLoose ? LooseKey(side[i].artist, side[i].song)
                                          : std::string(side[i].artist) + " - " + std::string(side[i].song);
    };
    std::map<std::string, std::vector<size_t>> byKey;
    for (size_t i = 0; i < side.size(); ++i) byKey[keyOf(i)].push_back(i);
    std::vector<std::vector<size_t>> expected;
    for (auto& [key, positions] : byKey)
      if (positions.size() > 1) expected.push_back(positions);
    // The map hands the groups over by key text, while FindDoubles orders them by first entry. No
    // position is in two groups, so sorting the vectors orders them by their first positions.
    std::sort(expected.begin(), expected.end());
    const Doubles doubles = FindDoubles(side, matching);
    std::vector<std::vector<size_t>> groups;
    size_t begin = 0;
    // Each end is exclusive and is also where the next group begins, so begin carries over from
    // one round to the next.
    for (const size_t end : doubles.groupEnds) {
      groups.emplace_back(doubles.positions.begin() + static_cast<std::ptrdiff_t>(begin),
                          doubles.positions.begin() + static_cast<std::ptrdiff_t>(end));
      begin = end;
    }
    // The groups are not sorted here, so this tests the order FindDoubles gave and tells a wrong
    // order apart from wrong groups.
    EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    EXPECT_EQ(groups, expected);
  }
}

}  // namespace
}  // namespace tunevault
