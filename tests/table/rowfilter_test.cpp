// Finding rows while typing: which rows a text finds, its words read as a
// loose compare reads them; that narrowing from an earlier find and splitting the work
// over threads find exactly what one plain scan finds; and that the quick
// fold of ASCII texts agrees with the full one.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "table/rowfilter.h"
#include "table/songtable.h"
#include "text/loosefind.h"
#include "text/loosekey.h"

namespace {

using tunevault::LooseFold;
using tunevault::RowFilter;
using tunevault::SongTable;

struct Entry {
  std::string artist, song;
};

// A main table of these entries, with its header and spare row.
SongTable Table(const std::vector<Entry>& entries) {
  SongTable table(3);
  table.SetCellText(0, 0, "Artist/Group");
  table.SetCellText(1, 0, "Songname");
  table.SetCellText(2, 0, "Size");
  int row = 0;
  for (const Entry& entry : entries) {
    ++row;
    table.SetCellText(0, row, entry.artist);
    table.SetCellText(1, row, entry.song);
    table.SetCellText(2, row, "1.00 Mb");
  }
  table.SetRowCount(row + 2);
  return table;
}

// What a plain look at every row finds: each word of the text in the
// artist's or the song's letters.
std::vector<int> Oracle(const SongTable& table, const std::string& text) {
  const tunevault::LooseQuery query(text);
  std::vector<int> rows;
  for (int row = 1; row <= table.RowCount() - 2; ++row)
    if (query.Empty() || query.Matches(tunevault::LooseLetters(table.CellText(0, row)),
                                       tunevault::LooseLetters(table.CellText(1, row))))
      rows.push_back(row);
  return rows;
}

struct Case {
  const char* name;
  Entry entry;
  const char* typed;
  bool found;
};

class FindsTest : public testing::TestWithParam<Case> {};

TEST_P(FindsTest, FoldsAsLooseMatchDoes) {
  const Case& c = GetParam();
  const SongTable table = Table({{"Zed ", " Last"}, c.entry});
  RowFilter filter;
  filter.Prepare(table);
  EXPECT_EQ(filter.Find(c.typed), c.found ? std::vector<int>{2} : std::vector<int>{}) << c.typed;
  EXPECT_TRUE(filter.Narrows());
}

const Case kCases[] = {
    {"case", {"ABBA ", " SOS"}, "abba", true},
    {"inside a word", {"Cora Lind ", " Paper Moon"}, "ra li", true},
    {"accent typed", {"Bjork ", " Joga"}, "Björk", true},
    {"accent in the list", {"Björk ", " Jóga"}, "BJORK", true},
    {"Windows-1252 list", {"Bj\xF6rk ", " J\xF3ga"}, "björk", true},
    {"punctuation", {"AC/DC ", " Back in Black"}, "ac dc", true},
    {"punctuation typed", {"ACDC ", " T.N.T."}, "t-n-t", true},
    {"and", {"Simon & Garfunkel ", " Mrs Robinson"}, "simon and", true},
    {"song only", {"Abba ", " Dancing Queen"}, "queen", true},
    {"words in the artist and the song", {"Abba ", " SOS"}, "abba sos", true},
    {"words in any order", {"The Beatles ", " Help!"}, "help beatles", true},
    {"a word across artist and song", {"Abba ", " SOS"}, "abbasos", false},
    {"spaces between words do not count", {"AC/DC ", " Back in Black"}, "acdc", true},
    {"nor spaces typed between letters", {"ACDC ", " T.N.T."}, "ac dc", true},
    {"marks inside words do not count", {"Bjö-rk ", " x"}, "bjork", true},
    {"accents in both words", {"Björk ", " Jóga"}, "bjork joga", true},
    {"every word must be there", {"Björk ", " Jóga"}, "bjork army", false},
    {"no such text", {"Abba ", " SOS"}, "beatles", false},
    {"a name of punctuation alone", {"!!! ", " Heart of Hearts"}, "!!", true},
    {"punctuation alone finds no words", {"Abba ", " SOS - Live"}, "-", false},
    {"Japanese keeps its marks", {"ピチカート ", " x"}, "ヒチ", false},
};
INSTANTIATE_TEST_SUITE_P(Texts, FindsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           std::string name = param.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(RowFilterTest, FindsEntryRowsInOrderNeverTheHeaderOrTheSpareRow) {
  SongTable table = Table({{"Blue ", " Song"}, {"Artist Red ", " Rain"}, {"Green ", " Songs"}});
  table.SetCellText(0, 4, "Song Ghost");  // beyond the entries: a row hidden by RowCount
  RowFilter filter;
  filter.Prepare(table);
  EXPECT_EQ(filter.Entries(), 3);
  EXPECT_EQ(filter.Find("song"), (std::vector<int>{1, 3}));
  EXPECT_EQ(filter.Find("artist"), (std::vector<int>{2}));  // not the header's "Artist/Group"
}

TEST(RowFilterTest, ATextThatFoldsToNothingFindsEveryRow) {
  const SongTable table = Table({{"A ", " 1"}, {"B ", " 2"}});
  RowFilter filter;
  filter.Prepare(table);
  for (const char* typed : {"", "   ", "\t"}) {
    EXPECT_EQ(filter.Find(typed), (std::vector<int>{1, 2})) << typed;
    EXPECT_FALSE(filter.Narrows());
  }
  EXPECT_TRUE(filter.Find("a").size() == 1 && filter.Narrows());
}

TEST(RowFilterTest, AnEmptyTableAndAnUnpreparedFilterFindNothing) {
  RowFilter unprepared;
  EXPECT_TRUE(unprepared.Find("a").empty());
  RowFilter filter;
  filter.Prepare(Table({}));
  EXPECT_EQ(filter.Entries(), 0);
  EXPECT_TRUE(filter.Find("a").empty());
  EXPECT_TRUE(filter.Find("").empty());
}

TEST(RowFilterTest, PreparedAgainItFindsInTheNewRows) {
  SongTable table = Table({{"Abba ", " SOS"}, {"Cora ", " Moon"}});
  RowFilter filter;
  filter.Prepare(table);
  EXPECT_EQ(filter.Find("moon"), std::vector<int>{2});
  table = Table({{"Cora ", " Moon"}, {"Abba ", " SOS"}, {"Moon Unit ", " x"}});  // sorted, say
  filter.Prepare(table);
  EXPECT_EQ(filter.Find("moon"), (std::vector<int>{1, 3}));
}

// Many rows (several threads' worth), typed on, erased and retyped: every
// find gives what a plain scan of every row gives.
TEST(RowFilterTest, TypingOnErasingAndThreadsFindWhatAPlainScanFinds) {
  const char* words[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Björk", "Ænima", "AC/DC", "the",
                         "Rock & Roll", "Zoë", "Moon", "!!!", "Sun", "Time", "ÉTÉ", "Café", "Fire", "Road"};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> word(0, 19), count(1, 3);
  std::vector<Entry> entries;
  for (int i = 0; i < 70'000; ++i) {
    std::string artist, song(1, ' ');
    for (int w = count(random); w > 0; --w) artist.append(words[word(random)]).append(" ");
    for (int w = count(random); w > 0; --w) song.append(words[word(random)]).append(w > 1 ? " " : "");
    entries.push_back({std::move(artist), std::move(song)});
  }
  const SongTable table = Table(entries);
  RowFilter filter;
  filter.Prepare(table);
  ASSERT_EQ(filter.Entries(), 70'000);
  const char* typing[] = {"r", "ro", "roc", "rock", "rock ", "rock &", "rock & r", "rock", "b", "bj", "bjö",
                          "bjork", "e", "et", "été", "zo", "zoë", "!", "!!", "moon", "moon l", "q", "",
                          "heart", "heart r", "heart ro", "heart roc", "heart ro", "r heart", "lovenight",
                          "love night sun", "love night", "acdc", "ac dc", "ac/dc"};
  for (const char* typed : typing) EXPECT_EQ(filter.Find(typed), Oracle(table, typed)) << typed;
}

// The quick road for ASCII texts gives what the full fold gives: a no-break
// space at the end sends the same text down the full road and changes
// nothing else.
TEST(LooseFoldTest, AsciiTextsFoldAsTheFullFoldDoes) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 127), length(0, 12);
  std::vector<std::string> texts = {"", " ", "Abba", "AC/DC", "Simon & Garfunkel", "a+b", "&", "!!!", "  ?? ",
                                    "The Beatles", "track01.mp3", "\t!\n", "x^y`z~", "R.E.M."};
  for (int i = 0; i < 20'000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += static_cast<char>(byte(random));
    texts.push_back(text);
  }
  for (const std::string& text : texts) EXPECT_EQ(LooseFold(text), LooseFold(text + "\xC2\xA0")) << text;
  EXPECT_EQ(LooseFold("Simon & Garfunkel"), "simon and garfunkel");
  EXPECT_EQ(LooseFold(" AC/DC "), "ac dc");
  EXPECT_EQ(LooseFold("The Beatles"), "the beatles");  // a leading "the" is the key's rule, not the text's
  EXPECT_EQ(LooseFold("BJÖRK"), "bjork");
}

}  // namespace
