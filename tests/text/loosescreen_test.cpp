// The screen find puts lines through before it cuts them: a line that holds
// an artist and a song a text finds always passes, whatever the line holds
// around them (padding, a tag, marks, folded letters, bytes that are not
// UTF-8), alone or in a run of lines marked at once; and lines that lack a
// word are turned away.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8chars.h"
#include "text/loosefind.h"
#include "text/loosescreen.h"

namespace tunevault {
namespace {

// The letters of a line cut between any two of its characters into an
// artist and a song: a song the reader cuts from the line is a part of one
// of these.
std::vector<std::pair<std::string, std::string>> CutLetters(std::string_view line) {
  std::vector<std::pair<std::string, std::string>> cuts;
  for (size_t cut = 0;; cut += CharBytesAt(line, cut)) {
    cuts.emplace_back(LooseLetters(line.substr(0, cut)), LooseLetters(line.substr(cut)));
    if (cut >= line.size()) return cuts;
  }
}

bool AnyCutFinds(const LooseQuery& query, const std::vector<std::pair<std::string, std::string>>& cuts) {
  if (query.Empty()) return true;
  for (const auto& [artist, song] : cuts)
    if (query.Matches(artist, song)) return true;
  return false;
}

// Whether a line that holds the artist and the song, cut between any two of
// its characters, holds a song the text finds.
bool AnyCutFinds(std::string_view text, std::string_view line) {
  return AnyCutFinds(LooseQuery(text), CutLetters(line));
}

// What the screen tells of each line when the lines are marked as one run
// ending each in `end`, looked at through the run's walk.
std::vector<bool> WalkedRun(const LooseScreen& screen, const std::vector<std::string>& lines, std::string_view end) {
  std::string run;
  std::vector<std::pair<size_t, size_t>> places;
  for (const std::string& line : lines) {
    places.emplace_back(run.size(), run.size() + line.size());
    run += line;
    run += end;
  }
  LooseScreen::Marks marks;
  screen.Mark(run, marks);
  LooseScreen::Walk walk(screen, run, marks);
  std::vector<bool> told;
  for (const auto& [begin, stop] : places) {
    const bool ascii = !walk.BeyondAscii(begin, stop);
    bool high = false;
    for (size_t i = begin; i < stop; ++i) high = high || static_cast<unsigned char>(run[i]) >= 0x80;
    EXPECT_EQ(ascii, !high);
    told.push_back(walk.MayFind(begin, stop, ascii));
  }
  return told;
}

TEST(LooseScreen, LetsThroughEveryLineHoldingWhatIsFound) {
  struct Case {
    std::string line, text;
  };
  // Lines as a list lays them out (artist, padding, song, two spaces and a
  // tag), each holding a song the text finds.
  const Case cases[] = {
      // marks inside words, and spaces between them
      {"AC/DC                T.N.T.                  Disk 1", "acdc tnt"},
      {"ACDC                 Thunderstruck", "ac dc"},
      {"A.C. D.C.            Hells Bells  Cd1", "acdc"},
      {"Can't Stop           R-o-a-d", "cant road"},
      {"1,000 Maniacs        Trouble", "1000"},
      {"¼                    x", "4"},  // "1 4", whose letters are "14"
      {"Ŀ                    x", "l"},
      // folded letters: case, accents, letters of two bytes, spelt letters
      {"BJÖRK                JÓGA", "bjork joga"},
      {"Bjo\xcc\x88rk                J\xc3\xb3ga", "bjork"},  // the accent as a combining mark
      {"Motörhead            Ace of Spades  Disk Ö", "motorhead spades"},
      {"Ærøskøbing           x", "aeroskobing"},
      {"Straße               x", "strasse"},
      {"STRASSE              x", "straße"},
      {"Œuvre                x", "oeuvre uvre"},
      {"İstanbul             x", "istanbul"},
      {"ŉ                    x", "n"},
      {"ﬂower ﬁeld           x", "flower field"},  // ligatures of three bytes
      {"ΣΟΦΙΑ sofia          x", "sofia"},
      {"Москва Moskva        x", "moskva"},
      {"Sigur Rós – Hoppípolla", "ros hopp"},
      {"Dream\xc2\xa0Road          x", "dreamroad"},  // a no-break space
      {"Beyonce\xcc\x81             Halo", "beyonce halo"},
      // "&" and "+", which make a word of their own
      {"Ember & Ash          x", "ember and ash"},
      {"Salt+Pepa            Push It", "t and p"},
      {"Rock&Roll            x", "k and r"},
      // bytes that are not UTF-8, read as Windows-1252
      {"Caf\xe9                 x", "cafe"},
      {"Bj\xf6rk\xff               x", "bjork"},
      {"\xc3                    abc", "a"},
      {"Abc\xc3", "abc"},
      // words in the artist and the song, in any order, and the one-letter
      // and digit words
      {"Queen                Innuendo", "innuendo queen"},
      {"Track 01             x", "track 1"},
      {"x                    e", "e"},
      {"Queen                Innuendo", "en in"},
      // a long line, its gap and tail
      {std::string(300, 'A') + "             Song          Cd1", "aaaa song"},
      // a query of more words than the marks hold, and of words beyond ASCII
      {"a b c d e f g h i j  x", "a b c d e f g h i j"},
      {"Björk                Jóga", "björk jóga"},
      {"日本語                歌", "日本 歌"},
      {"!!!                  x", "!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.text);
    ASSERT_TRUE(AnyCutFinds(c.text, c.line));
    const LooseScreen screen{LooseQuery(c.text)};
    EXPECT_TRUE(screen.MayFind(c.line));
    for (const std::string_view end : {"\r\n", "\n", "\r"}) {
      const std::vector<bool> told = WalkedRun(screen, {"zzz", c.line, "", c.line + c.line, "q"}, end);
      EXPECT_TRUE(told[1]) << end.size();
      EXPECT_TRUE(told[3]) << end.size();
    }
  }
}

TEST(LooseScreen, TurnsAwayLinesThatLackAWord) {
  struct Case {
    std::string line, text;
  };
  const Case cases[] = {
      {"Abba                 SOS  Disk 1", "queen"},
      {"Abba                 SOS  Disk 1", "abba queen"},
      {"Björk                Jóga", "bjork zz"},
      {"Björk                Jóga", "bjorkjogaa"},
      {"Motörhead            x", "motorheads"},
      {"Dream                x", "dreams"},
      {"Strasze              x", "strasse"},
      {"", "a"},
      {"                     ", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.text);
    ASSERT_FALSE(AnyCutFinds(c.text, c.line));
    const LooseScreen screen{LooseQuery(c.text)};
    EXPECT_FALSE(screen.MayFind(c.line));
    EXPECT_FALSE(WalkedRun(screen, {c.line, "x"}, "\r\n")[0]);
  }
  // A text of no words, or of words beyond ASCII, lets every line through.
  for (const std::string text : {"", "  ", "日本", "!!"}) {
    const LooseScreen screen{LooseQuery(text)};
    EXPECT_TRUE(screen.PassesAll()) << text;
    EXPECT_TRUE(screen.MayFind("Abba                 SOS")) << text;
  }
}

// Every character of one or two bytes, and every byte that is not UTF-8 on
// its own, in an artist and in a song laid out as a list line: no line that
// holds what a text finds is turned away.
TEST(LooseScreen, EveryShortCharacterPassesAsItFolds) {
  std::vector<std::string> characters;
  for (unsigned c = 1; c < 0x80; ++c)
    if (c != '\r' && c != '\n') characters.push_back(std::string(1, static_cast<char>(c)));
  for (unsigned c = 0x80; c < 0x100; ++c) characters.push_back(std::string(1, static_cast<char>(c)));
  for (unsigned c = 0x80; c < 0x800; ++c)
    characters.push_back({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
  std::vector<std::string> lines;
  for (const std::string& c : characters) {
    for (const std::string& field : {c, "a" + c + "b", "ab" + c, c + "ab", "1" + c + "2", c + c}) {
      lines.push_back(field + "          x  Cd1");
      lines.push_back("Abc          " + field);
    }
  }
  const std::vector<std::string> texts = {"ab", "a b", "a", "b", "12", "1 2", "and", "a and b", "ss", "ae",
                                          "oe", "abc x", "cd", "b1", "x ab"};
  std::vector<std::vector<std::pair<std::string, std::string>>> cuts;
  for (const std::string& line : lines) cuts.push_back(CutLetters(line));
  size_t found = 0, passed = 0;
  for (const std::string& text : texts) {
    const LooseQuery query(text);
    const LooseScreen screen(query);
    const std::vector<bool> walked = WalkedRun(screen, lines, "\r\n");
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool finds = AnyCutFinds(query, cuts[i]);
      const bool alone = screen.MayFind(lines[i]);
      found += finds;
      passed += alone;
      if (finds) {
        EXPECT_TRUE(alone) << lines[i] << " / " << text;
        EXPECT_TRUE(walked[i]) << lines[i] << " / " << text;
      }
      EXPECT_EQ(walked[i], alone) << lines[i] << " / " << text;
    }
  }
  // And most of the others are turned away.
  EXPECT_LT(passed - found, (texts.size() * lines.size() - found) / 2);
}

// Lines drawn from pieces that are hard on a screen, in runs whose lines end
// in any of the line ends and stand anywhere across the 64-byte blocks the
// marks are kept in.
TEST(LooseScreen, RandomLinesPassWheneverTheyHoldWhatIsFound) {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a",  "b",  "c",  "ab", "B",  " ",  "  ",  "-",  "&",  "+",  "1",
                                           "2",  "é",  "É",  "æ",  "ß",  "ﬁ",  "\xcc\x81", "\xe9", "\xc3", "ø",
                                           "ŉ",  "Œ",  "日", "'",  ".",  "x",  "\xc2\xa0", "      "};
  const std::vector<std::string> words = {"a", "b", "ab", "ba", "abc", "ae", "ss", "e", "1", "12", "and", "fi", "n",
                                          "oe", "xa", "bb", "ca"};
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::vector<std::string_view> ends = {"\r\n", "\n", "\r"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (size_t w = 0, count = 1 + random() % 3; w < count; ++w) text += pick(words) + " ";
    std::vector<std::string> lines(1 + random() % 20);
    for (std::string& line : lines)
      for (size_t p = 0, count = random() % 40; p < count; ++p) line += pick(pieces);
    const LooseScreen screen{LooseQuery(text)};
    const std::vector<bool> walked = WalkedRun(screen, lines, ends[random() % ends.size()]);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!AnyCutFinds(text, lines[i])) continue;
      EXPECT_TRUE(screen.MayFind(lines[i])) << lines[i] << " / " << text;
      EXPECT_TRUE(walked[i]) << lines[i] << " / " << text;
    }
  }
}

}  // namespace
}  // namespace tunevault
