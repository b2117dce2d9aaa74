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

#include "compare/comparelists.h"
#include "compare/comparesummary.h"
#include "compare/doubles.h"
#include "compare/findsongs.h"
#include "compare/listname.h"
#include "compare/loosepairs.h"
#include "compare/readsidelists.h"
#include "compare/sidecompare.h"
#include "compare/sidelists.h"
#include "compare/texttable.h"
#include "listfile/songlist.h"
#include "table/songtable.h"
#include "tests/compare/songentries.h"
#include "tests/compare/sidefixtures.h"
#include "tests/filebytes.h"
#include "text/loosefind.h"
#include "text/loosekey.h"

namespace tunevault {
namespace {

using Entries = std::vector<SongEntry>;

Entries AsEntries(const EntryList& list) {
  Entries out;
  for (const EntryView entry : list) out.emplace_back(entry.artist, entry.song);
  return out;
}

using testing::Listed;
using testing::Side;
using testing::TempFolder;

SongTable TableOf(const Entries& entries) {
  SongTable table(2);
  for (size_t i = 0; i < entries.size(); ++i) {
    table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
    table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
  }
  return table;
}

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
  WriteWholeFile(folder / "mix.m3u", "#EXTM3U\n/m/Abba - SOS.mp3\n");
  for (const char* name : {"plain.txt", "mix.m3u"}) {
    SongList list;
    ASSERT_TRUE(ReadSongList(folder / name, list).ok()) << name;
    EXPECT_EQ(ListName(folder / name, list), name);
  }
  EXPECT_EQ(FileNameOf("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(FileNameOf("c.txt"), "c.txt");
}

TEST(ReadSideLists, OpensEveryListOrNone) {
  TempFolder folder;
  int width = 0;
  ASSERT_TRUE(WriteSongList(folder / "a.txt", TableOf({{"Abba ", " SOS"}}), 1, "Disk A", width).ok());
  ASSERT_TRUE(WriteSongList(folder / "b.txt", TableOf({{"Yes ", " Owner"}, {"Zappa ", " Peaches"}}), 2, "", width).ok());
  SideLists side;
  std::string failed;
  ASSERT_TRUE(ReadSideLists({folder / "a.txt", folder / "b.txt"}, side, failed).ok());
  EXPECT_EQ(Listed(side), (std::vector<std::string>{"Abba /SOS@Disk A", "Yes /Owner@b.txt", "Zappa /Peaches@b.txt"}));
  EXPECT_EQ(side.Width(), 6);

  const SideLists before = side;
  const Status status = ReadSideLists({folder / "a.txt", folder / "gone.txt"}, side, failed);
  EXPECT_EQ(status.message, "File not found");
  EXPECT_EQ(failed, folder / "gone.txt");
  EXPECT_EQ(Listed(side), Listed(before));
}

TEST(SideLists, PositionsUnionAndWhatACompareLeaves) {
  const SideLists own = Side({{"Disk 1", {{"A", "1"}, {"B", "2"}}}, {"Disk 2", {}}, {"Disk 3", {{"C", "3"}, {"B", "2"}}}});
  EXPECT_EQ(own.size(), 4u);
  EXPECT_EQ(own.ListCount(), 3u);
  EXPECT_EQ(Listed(own), (std::vector<std::string>{"A/1@Disk 1", "B/2@Disk 1", "C/3@Disk 3", "B/2@Disk 3"}));
  EXPECT_EQ(AsEntries(own.Union()), (Entries{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"B", "2"}}));

  // A side of several lists compares as a set: the friend holds B/2, so
  // neither of the own side's two B/2 is lacking.
  const SideLists friends = Side({{"f.txt", {{"B", "2"}, {"D", "4"}}}});
  const SideCompareResult result = CompareSides(own, friends, Matching::kExact);
  EXPECT_EQ(Listed(result.ownLeft), (std::vector<std::string>{"A/1@Disk 1", "C/3@Disk 3"}));
  EXPECT_EQ(Listed(result.friendLeft), (std::vector<std::string>{"D/4@f.txt"}));
  EXPECT_EQ(result.counts.pairing, Pairing::kSets);
  EXPECT_EQ(result.counts.ownPaired, 2u);
  EXPECT_EQ(result.counts.friendPaired, 1u);
  EXPECT_TRUE(result.loosePairs.empty());

  // Cleared: one empty list that saves with the widest padding.
  const SideLists cleared = own.Cleared();
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(cleared.ListCount(), 1u);
}

// On random lists shared among several lists a side, a compare of the sides
// leaves exactly what a compare of the joined lists as sets leaves.
TEST(SideLists, ComparesAsTheJoinedLists) {
  std::mt19937 random(7);
  const std::vector<std::string> artists{"Abba", "ABBA", "abba!", "Yes", "The Yes"};
  const std::vector<std::string> songs{"SOS", "sos", "Owner", "Owner!"};
  for (int round = 0; round < 30; ++round) {
    std::vector<std::pair<std::string, Entries>> ownLists, friendLists;
    Entries ownAll, friendAll;
    for (int l = 0; l < 3; ++l) {
      Entries part = testing::RandomEntries(random, artists, songs, random() % 6);
      ownAll.insert(ownAll.end(), part.begin(), part.end());
      ownLists.emplace_back("own " + std::to_string(l), part);
      part = testing::RandomEntries(random, artists, songs, random() % 6);
      friendAll.insert(friendAll.end(), part.begin(), part.end());
      friendLists.emplace_back("friend " + std::to_string(l), part);
    }
    for (const Matching matching : {Matching::kExact, Matching::kLoose}) {
      const SideCompareResult sides = CompareSides(Side(ownLists), Side(friendLists), matching);
      PositionPairs pairs;
      const CompareResult joined =
          CompareLists(EntryList(ownAll), EntryList(friendAll), matching, Pairing::kSets, &pairs);
      EXPECT_EQ(AsEntries(sides.ownLeft.Union()), AsEntries(joined.ownLeft));
      EXPECT_EQ(AsEntries(sides.friendLeft.Union()), AsEntries(joined.friendLeft));
      EXPECT_EQ(CompareSummary(sides.counts), CompareSummary(joined));
      EXPECT_EQ(sides.loosePairs, pairs);
    }
  }
}

// Which rule a compare follows: one for one only for an exact compare of
// one list against one list.
TEST(SideCompare, ComparesAsSetsWithSeveralListsOrLooseMatch) {
  EXPECT_EQ(PairingFor(Matching::kExact, 1, 1), Pairing::kOneForOne);
  EXPECT_EQ(PairingFor(Matching::kExact, 0, 1), Pairing::kOneForOne);
  EXPECT_EQ(PairingFor(Matching::kExact, 2, 1), Pairing::kSets);
  EXPECT_EQ(PairingFor(Matching::kExact, 1, 2), Pairing::kSets);
  EXPECT_EQ(PairingFor(Matching::kLoose, 1, 1), Pairing::kSets);

  // Two equal own entries against one friend's entry: one for one leaves
  // one; as soon as the friend's side holds a second list, neither stays.
  const SideLists own = Side({{"mine", {{"A", "1"}, {"A", "1"}}}});
  EXPECT_EQ(Listed(CompareSides(own, Side({{"f", {{"A", "1"}}}}), Matching::kExact).ownLeft),
            (std::vector<std::string>{"A/1@mine"}));
  const SideCompareResult sets = CompareSides(own, Side({{"f", {{"A", "1"}}}, {"g", {}}}), Matching::kExact);
  EXPECT_TRUE(sets.ownLeft.empty());
  EXPECT_EQ(CompareSummary(sets.counts), "own: 0 left, 2 on both (0 loosely); friend: 0 left, 1 on both (0 loosely)");
}

TEST(LoosePairsTable, ShowsWhatTheLoosePassTook) {
  const EntryList own({{"Björk ", "Jóga"}, {"Abba ", "SOS"}, {"Beatles ", "Help"}, {"  ", " "}, {"Abba", "S.O.S."}});
  const EntryList friends({{"ABBA", "sos"}, {"BJORK", "joga"}, {" ", "  "}, {"Doors", "Crystal Ship"}});
  PositionPairs pairs;
  CompareLists(own, friends, Matching::kLoose, Pairing::kSets, &pairs);
  EXPECT_EQ(pairs, (PositionPairs{{0, 1}, {1, 0}, {4, 0}}));
  const TextTable table = LoosePairsTable(Side({{"o", AsEntries(own)}}), Side({{"f", AsEntries(friends)}}), pairs);
  EXPECT_EQ(table.Cell(2, 0), "Friend's artist");
  EXPECT_EQ(table.Cell(0, 1), "Björk ");
  EXPECT_EQ(table.Cell(3, 1), "joga");
  EXPECT_EQ(table.RowCount(), 5);
}

// Find folds as a loose compare folds; its shortcut past ASCII texts that
// cannot hold the text looked for changes nothing.
// What find finds, the plain way: the text's words against the LooseLetters
// of the artist and the song, folded in full.
bool Finds(std::string_view text, std::string_view artist, std::string_view song) {
  const LooseQuery query(text);
  return query.Empty() || query.Matches(LooseLetters(artist), LooseLetters(song));
}

TEST(FindSongs, FindsEveryWordAsALooseCompareReadsIt) {
  struct Case {
    std::string field, text;
    bool found;
  };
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
      {"Dream Road", "dreamroad", true},  // spaces between words do not count
      {"Dream Road", "road dream", true},  // nor the words' order
      {"Dream Road", "road dreams", false},
      {"Dreams", "dream", true},
      {"AC/DC", "acdc", true},
      {"ACDC", "ac dc", true},
      {"AC DC", "AC/DC", true},
      {"Abba - SOS", "abba - sos", true},  // a word without letters is passed over
      {"anything", "  ", true},  // no words: every entry
  };
  for (const Case& c : cases) {
    const SideLists side = Side({{"list", {{c.field, ""}}}});
    EXPECT_EQ(!FindSongs(side, c.text).empty(), c.found) << c.field << " / " << c.text;
    EXPECT_EQ(!FindSongs(side, c.text).empty(), Finds(c.text, c.field, "")) << c.field << " / " << c.text;
  }
}

// The letters find writes out without folding a field must be exactly those
// of its fold: cases where a shortcut on the raw bytes could go wrong, each
// checked against the fold itself.
TEST(FindSongs, LettersWrittenOutAreThoseOfTheFold) {
  struct Case {
    std::string field, text;
    bool found;
  };
  const Case cases[] = {
      // case and accents
      {"BJÖRK", "bjork", true},
      {"bjo\xcc\x88rk", "bjork", true},  // the accent as a combining mark
      {"Bjö-rk", "bjork", true},
      {"Bjö-rk", "bjo rk", true},
      {"ÉLAN VITAL", "elan vital", true},
      {"Ærøskøbing", "aeroskobing", true},  // æ and ø are spelled as in ASCII
      {"Ærøskøbing", "bing", true},
      // letters that fold to several: ß, ligatures, ŉ (two bytes that fold to three)
      {"Straße", "strasse", true},
      {"STRASSE", "straße", true},
      {"Strasze", "strasse", false},
      {"ﬂower ﬁeld", "flower field", true},
      {"ŉ", "n", true},
      {"Œuvre", "oeuvre", true},  // œ too
      {"Œuvre", "uvre", true},
      {"İstanbul", "istanbul", true},
      // punctuation and separators of one, two and three bytes
      {"Dream-Road", "dream road", true},
      {"Dream\xc2\xa0Road", "dream road", true},  // a no-break space
      {"Dream·Road", "dream road", true},
      {"«Dream» Road", "dream road", true},
      {"Dream–Road", "dream road", true},
      {"DreamRoad", "dream road", true},
      {"DreamRoad", "road dream", true},
      {"Dream", "dream road", false},
      {"Dream Road", "dreamroad", true},
      {"Dream    Road!!", "dream road", true},
      {"Dream R.o.a.d", "dream r o a d", true},
      {"Dream R.o.a.d", "dream road", true},
      {"can't", "can t", true},
      {"can't", "cant", true},
      {"Rock & Roll", "rock and roll", true},
      {"Rock&Roll", "k and r", true},
      {"Rock+Roll", "rockandroll", true},
      {"Rock+Roll", "rocknroll", false},
      {"Rock and Roll", "rock & roll", true},
      {"1,000 Years", "1 000", true},
      {"1,000 Years", "1000", true},
      {"1,000 Years", "10000", false},
      {"A_B", "a b", true},
      // bytes that are not UTF-8 are read as Windows-1252
      {"Caf\xe9", "cafe", true},
      {"Caf\xe9 Bj\xc3\xb6rk", "cafe", true},
      {"Bj\xf6rk\xff", "bjork", true},
      {"\xc3", "a", true},  // Ã
      {"Abc\xc3", "abc", true},
      {"\xc3\xa9\xa9", "e", true},
      // Greek and Cyrillic, whose folds are not ASCII
      {"ΣΟΦΙΑ sofia", "sofia", true},
      {"Ёлка", "елка", true},
      {"Москва Moskva", "moskva", true},
      // digits and white space
      {"Track 01", "track 01", true},
      {"Track 01", "track 1", true},
      {"Track 01", "track 2", false},
      {"\tTab\tSeparated\t", "tab separated", true},
      {"Line\nBreak", "line break", true},
  };
  for (const Case& c : cases) {
    const SideLists side = Side({{"list", {{c.field, ""}, {"", c.field}}}});
    const bool folded = Finds(c.text, c.field, "");
    EXPECT_EQ(folded, c.found) << c.field << " / " << c.text;
    EXPECT_EQ(FindSongs(side, c.text), (folded ? std::vector<size_t>{0, 1} : std::vector<size_t>{}))
        << c.field << " / " << c.text;
  }
}

// Every character of one or two bytes, and every byte that is not UTF-8 on
// its own, alone and between letters and digits: find finds what the fold's
// letters hold.
TEST(FindSongs, EveryShortCharacterFindsAsItFolds) {
  Entries entries;
  std::vector<std::string> texts = {"ab", "a b", "a", "b", "12", "1 2", "1", "and", "a and b", "ss"};
  const auto add = [&](const std::string& character) {
    for (const std::string& field : {character, "a" + character + "b", "ab" + character, character + "ab",
                                     "1" + character + "2", character + character})
      entries.push_back({field, ""});
  };
  for (unsigned c = 1; c < 0x80; ++c) {
    add(std::string(1, static_cast<char>(c)));
    const std::string folded = LooseFold(std::string(1, static_cast<char>(c)));
    if (!folded.empty() && static_cast<unsigned char>(folded[0]) < 0x80) texts.push_back(folded + "b");
  }
  for (unsigned c = 0x80; c < 0x100; ++c) add(std::string(1, static_cast<char>(c)));
  for (unsigned c = 0x80; c < 0x800; ++c) {
    const std::string character{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    add(character);
    const std::string folded = LooseFold(character);
    if (!folded.empty() && static_cast<unsigned char>(folded[0]) < 0x80) texts.push_back("a" + folded);
  }
  const SideLists side = Side({{"list", entries}});
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (const std::string& text : texts) {
    std::vector<size_t> expected;
    for (size_t i = 0; i < entries.size(); ++i)
      if (Finds(text, entries[i].artist, "")) expected.push_back(i);
    EXPECT_EQ(FindSongs(side, text), expected) << text;
  }
}

// A list as read: its padding and its location tag are no part of what
// find looks through, a word never runs from an artist into its song, and
// the words may stand in the artist and the song.
TEST(FindSongs, LooksThroughArtistsAndSongsOfAListAsRead) {
  TempFolder folder;
  int width = 0;
  ASSERT_TRUE(WriteSongList(folder / "disk.txt",
                            TableOf({{"Abba ", " SOS"}, {"Björk ", " Jóga"}, {"Queen ", " Innuendo"}}), 3,
                            "Disk Road", width)
                  .ok());
  SideLists side;
  std::string failed;
  ASSERT_TRUE(ReadSideLists({folder / "disk.txt"}, side, failed).ok());
  const std::pair<std::string, std::vector<size_t>> cases[] = {
      {"abba", {0}}, {"abba sos", {0}}, {"sos", {0}},   {"bjork", {1}},    {"kj", {}},        {"bjork joga", {1}},
      {"disk", {}},  {"road", {}},     {"en in", {2}}, {"innuendo", {2}}, {"a", {0, 1}},     {"sos queen", {}},
  };
  for (const auto& [text, found] : cases) EXPECT_EQ(FindSongs(side, text), found) << text;
}

TEST(FindSongs, ArtistOrSongHoldsTheText) {
  const SideLists side = Side({{"Disk 1", {{"Björk ", "Jóga"}, {"AC/DC ", "T.N.T."}, {"Abba ", "SOS"}}},
                               {"Disk 2", {{"!!! ", "Heart"}, {"Beatles ", "Help!"}}}});
  const std::pair<std::string, std::vector<size_t>> cases[] = {
      {"BJORK", {0}},  {"jog", {0}},  {"ac dc", {1}},     {"tnt", {1}},  {"t n t", {1}}, {"acdc tnt", {1}},
      {"HELP", {4}},   {"e", {3, 4}}, {"!!!", {3}},       {"zzz", {}},   {"", {0, 1, 2, 3, 4}},
      {"beatles help", {4}}, {"help beatles", {4}}, {"bjork joga", {0}}, {"joga abba", {}},
  };
  for (const auto& [text, found] : cases) EXPECT_EQ(FindSongs(side, text), found) << text;
}

TEST(FindSongs, LargeSidesFindTheSameOnThreads) {
  std::mt19937 random(3);
  const Entries many = testing::RandomEntries(random, {"Abba", "Björk", "Yes"}, {"SOS", "Jóga", "Owner"}, 100'000);
  const SideLists side = Side({{"one", many}, {"two", Entries(many.begin(), many.begin() + 5)}});
  std::vector<size_t> expected;
  for (size_t i = 0; i < side.size(); ++i)
    if (Finds("BJÖ oga", side[i].artist, side[i].song)) expected.push_back(i);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(FindSongs(side, "BJÖ oga"), expected);
}

TEST(FindDoubles, SongsHeldMoreThanOnceGrouped) {
  const SideLists side = Side({{"Disk 1", {{"Abba ", "SOS"}, {"Yes ", "Owner"}, {"A - B", "C"}, {" ", " "}}},
                               {"Disk 2", {{"ABBA", "sos!"}, {"Abba ", "SOS"}, {"A", "B - C"}, {" ", " "}, {"  ", ""}}}});
  const Doubles exact = FindDoubles(side, Matching::kExact);
  // Joined alike: "A - B - C" both ways; the blank entries alike.
  EXPECT_EQ(exact.positions, (std::vector<size_t>{0, 5, 2, 6, 3, 7}));
  EXPECT_EQ(exact.groupEnds, (std::vector<size_t>{2, 4, 6}));
  EXPECT_EQ(DoublesSummary(exact), "3 songs held more than once (6 entries)");

  const Doubles loose = FindDoubles(side, Matching::kLoose);
  EXPECT_EQ(loose.positions, (std::vector<size_t>{0, 4, 5, 2, 6, 3, 7}));
  EXPECT_EQ(loose.groupEnds, (std::vector<size_t>{3, 5, 7}));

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
  const Entries many = testing::RandomEntries(random, {"Abba", "ABBA", "Yes", "Y"}, {"SOS", "sos", "es - Owner", "Owner"}, 500);
  const SideLists side = Side({{"a", Entries(many.begin(), many.begin() + 200)}, {"b", Entries(many.begin() + 200, many.end())}});
  for (const Matching matching : {Matching::kExact, Matching::kLoose}) {
    const auto keyOf = [&](size_t i) {
      return matching == Matching::kLoose ? LooseKey(side[i].artist, side[i].song)
                                          : std::string(side[i].artist) + " - " + std::string(side[i].song);
    };
    std::map<std::string, std::vector<size_t>> byKey;
    for (size_t i = 0; i < side.size(); ++i) byKey[keyOf(i)].push_back(i);
    std::vector<std::vector<size_t>> expected;
    for (auto& [key, positions] : byKey)
      if (positions.size() > 1) expected.push_back(positions);
    std::sort(expected.begin(), expected.end());
    const Doubles doubles = FindDoubles(side, matching);
    std::vector<std::vector<size_t>> groups;
    size_t begin = 0;
    for (const size_t end : doubles.groupEnds) {
      groups.emplace_back(doubles.positions.begin() + static_cast<std::ptrdiff_t>(begin),
                          doubles.positions.begin() + static_cast<std::ptrdiff_t>(end));
      begin = end;
    }
    EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    EXPECT_EQ(groups, expected);
  }
}

}  // namespace
}  // namespace tunevault
