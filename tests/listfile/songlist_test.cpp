// The song list writers and reader on bytes in memory: the file layout, the
// width line, and the cutting of entries, including lists written by one
// writer and read and written again by the other.
#include "listfile/songlist.h"

#include <gtest/gtest.h>

#include "base/utf8chars.h"
#include "tests/listfile/listtext.h"

namespace tunevault {
namespace {

using testing::Count;
using testing::LinesOf;
using testing::Parsed;
using testing::Spaces;
using testing::TableOf;

// Artists carry a trailing space and songs a leading one, and the column numbers in the tests
// below count them: the artists are 5 and 8 characters long, the songs 4 and 5.
const std::vector<SongEntry> kAbbaBeatles = {{"Abba ", " SOS"}, {"Beatles ", " Help"}};

std::string SaveList(const std::vector<SongEntry>& entries, std::string_view tag = "", int* width = nullptr) {
  // A value no test expects as a width, so a writer that leaves the width unset shows up as a
  // wrong number rather than as a plausible 0.
  int w = -99;
  std::string text = SongListText(TableOf(entries), Count(entries), tag, w);
  if (width) *width = w;
  return text;
}

// Builds the seven lines that close a list: two empty ones, four banner lines and the width line.
// The host line is taken from the writer's own output because the host comes from a build macro,
// so a comparison with this footer proves nothing about that line; the banner test below checks
// its length and centring.
std::string Footer(const std::string& widthLine) {
  return std::string("\r\n\r\n") + "** List created by Tunevault **\r\n" + "**      Get updates at       **\r\n" +
         LinesOf(SaveList({}))[4] + "\r\n" + "** Do not remove this info ! **\r\n" + widthLine + "\r\n";
}

// The song column starts 10 characters after the longest artist, and the song field is the longest
// song plus 2. Here that is 8 + 10 = 18 and 5 + 2 = 7, so both lines are 25 characters long, and
// the width line holds the longest artist, 8.
TEST(SaveListForm, AlignsArtistsAndSongsAndEndsWithTheFooter) {
  int width = 0;
  const std::string text = SaveList(kAbbaBeatles, "", &width);
  EXPECT_EQ(width, 8);
  const std::string line1 = "Abba " + Spaces(13) + " SOS" + Spaces(3);
  const std::string line2 = "Beatles " + Spaces(10) + " Help" + Spaces(2);
  EXPECT_EQ(line1.size(), 25u);
  EXPECT_EQ(line2.size(), 25u);
  EXPECT_EQ(text, line1 + "\r\n" + line2 + "\r\n" + Footer("**8"));
}

// Padding the songs to one length is what puts the tag in a fixed column: 18 for the artist and 7
// for the song put it at offset 25, and its three characters bring the line to 28. Nine lines are
// two entries and the seven of the footer.
TEST(SaveListForm, TagFollowsEveryLineAtTheSameColumn) {
  const std::vector<std::string> lines = LinesOf(SaveList(kAbbaBeatles, "Cd1"));
  ASSERT_EQ(lines.size(), 9u);
  for (int i : {0, 1}) {
    EXPECT_EQ(lines[i].size(), 28u);
    EXPECT_EQ(lines[i].find("Cd1"), 25u) << "the tag begins in column 26";
  }
  EXPECT_EQ(SaveList(kAbbaBeatles, ""), SaveList(kAbbaBeatles)) << "an empty tag adds nothing";
}

// With no entries the longest artist counts as 0, and the two empty lines that otherwise separate
// the entries from the banner become the first lines of the text.
TEST(SaveListForm, EmptyTableGivesTheFooterAlone) {
  const std::vector<std::string> lines = LinesOf(SaveList({}));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[6], "**0");
}

TEST(SaveListForm, BannerLinesAreThirtyOneCharactersWithTheHostCentred) {
  const std::vector<std::string> lines = LinesOf(SaveList({}));
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(lines[i].size(), 31u) << lines[i];
  const std::string& hostLine = lines[4];
  const std::string host = TUNEVAULT_UPDATE_HOST;
  const size_t left = hostLine.find(host);
  ASSERT_NE(left, std::string::npos);
  // What remains of the 31 characters once the host and everything before it are taken off. A host
  // of 10 characters leaves 21 to share, so 10 go to the left and 11 to the right.
  const size_t right = 31 - left - host.size();
  EXPECT_TRUE(right == left || right == left + 1) << "the odd space goes to the right: " << hostLine;
  EXPECT_EQ(hostLine.substr(0, 2), "**");
  EXPECT_EQ(hostLine.substr(29), "**");
}

// Songs here come without the leading space that Save List entries have, so with a width of 8 the
// first letter stands at offset 18 instead of 19. Writing 7 instead of 8 makes up for that: the
// reader starts the song 11 characters after the written width, and 7 + 11 = 18. Lines are not
// padded after the song, as no tag follows.
TEST(CompareListForm, PadsToTheHeldWidthAndWritesItMinusOne) {
  SongTable table = TableOf({{"Abba ", "SOS"}, {"Beatles ", "Help"}});
  const std::vector<std::string> lines = LinesOf(CompareListText(table, 2, 8));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Abba " + Spaces(13) + "SOS");
  EXPECT_EQ(lines[1], "Beatles " + Spaces(10) + "Help");
  EXPECT_EQ(lines[8], "**7");
  EXPECT_EQ(CompareListText(table, 2, 8), lines[0] + "\r\n" + lines[1] + "\r\n" + Footer("**7"));

  // No entries and a held width of 0: the minus one still applies, so the width line goes negative
  // and the reader has to accept a sign.
  const std::vector<std::string> nothingOpened = LinesOf(CompareListText(SongTable(2), 0, 0));
  ASSERT_EQ(nothingOpened.size(), 7u);
  EXPECT_EQ(nothingOpened[6], "**-1");
}

// The held width of 3 gives way to the longest artist, 8 characters, so songs start at 8 + 10 = 18
// and the width line says 7, not 2. The written number has to follow the padding really used, or
// the reader would cut the lines in the wrong place.
TEST(CompareListForm, PadsAnArtistLongerThanTheHeldWidthToItsOwnLength) {
  // Pad widths below the artist's length would run the song into the artist.
  SongTable table = TableOf({{"Beatles ", "Help"}, {"ABBA", "SOS"}});
  const std::vector<std::string> lines = LinesOf(CompareListText(table, 2, 3));
  EXPECT_EQ(lines[0], "Beatles " + Spaces(10) + "Help");
  EXPECT_EQ(lines[1], "ABBA" + Spaces(14) + "SOS");
  EXPECT_EQ(lines[8], "**7");
}

TEST(CompareListForm, DamagedWidthLineDoesNotBlowUpTheSave) {
  // A width line damaged into a huge number must not make a save write
  // gigabytes of spaces; what is written still reads back the same.
  SongTable table = TableOf({{"Abba ", "SOS"}, {"Beatles ", "Help"}});
  const std::string text = CompareListText(table, 2, 2000000000);
  EXPECT_LT(text.size(), 1000u);
  // Dropping the huge width loses nothing, because the reader cuts by the width line written now,
  // which matches the new padding.
  const SongList again = Parsed(text);
  ASSERT_EQ(again.entries.size(), 2u);
  EXPECT_EQ(again.entries[0], (SongEntry{"Abba ", "SOS"}));
  EXPECT_EQ(again.entries[1], (SongEntry{"Beatles ", "Help"}));
  // A held width within reach of the artists is kept as it is.
  EXPECT_EQ(LinesOf(CompareListText(table, 2, 200))[8], "**199");
}

// The song is cut at 8 + 11 = 19, one past the column where the writer put " SOS", so the leading
// space falls into the artist's window and the song comes back as "SOS".
TEST(ReadSongList, ReadsTheSaveListExample) {
  const SongList list = Parsed(SaveList(kAbbaBeatles));
  EXPECT_EQ(list.width, 8);
  EXPECT_EQ(list.entries, (std::vector<SongEntry>{{"Abba ", "SOS"}, {"Beatles ", "Help"}}));
}

// The last line is always read as the width line and the seven last lines are never entries, so a
// single line still gives a width but no entry.
TEST(ReadSongList, FooterAloneGivesNoEntries) {
  const SongList list = Parsed(SaveList({}));
  EXPECT_EQ(list.width, 0);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_TRUE(Parsed("**5").entries.empty()) << "fewer than 7 lines";
  EXPECT_EQ(Parsed("**5").width, 5);
}

TEST(ReadSongList, WidthLine) {
  // The first two characters are skipped whatever they are, and the rest must be a whole 32-bit
  // integer. Leading spaces, a sign, leading zeros and `$` for hexadecimal are accepted; trailing
  // spaces, tabs, a signed hexadecimal number and `0x` are not. Hexadecimal stops at $7FFFFFFF and
  // does not wrap to a negative value.
  struct Case {
    std::string line;
    bool ok;
    int32_t width;  // or the text quoted in the message
    // What is left of the line after its first two characters, unchanged, as the error message
    // quotes it: "** " leaves one space, and "*" leaves nothing.
    std::string rest;
  };
  const Case cases[] = {
      {"**12", true, 12, ""},
      {"##12", true, 12, ""},
      {"** 12", true, 12, ""},
      {"**   12", true, 12, ""},
      {"**-3", true, -3, ""},
      {"**+7", true, 7, ""},
      {"**$1A", true, 26, ""},
      {"**$1a", true, 26, ""},
      {"**00000000000000000012", true, 12, ""},
      {"**2147483647", true, 2147483647, ""},
      {"**-2147483648", true, INT32_MIN, ""},
      {"**$7FFFFFFF", true, 2147483647, ""},
      {"**12 ", false, 0, "12 "},
      {"**", false, 0, ""},
      {"*", false, 0, ""},
      {"** ", false, 0, " "},
      {"**2147483648", false, 0, "2147483648"},
      {"**-2147483649", false, 0, "-2147483649"},
      {"**99999999999999999999", false, 0, "99999999999999999999"},
      {"**$80000000", false, 0, "$80000000"},
      {"**$", false, 0, "$"},
      {"**-", false, 0, "-"},
      {"**-$1", false, 0, "-$1"},
      {"**0x1A", false, 0, "0x1A"},
      {"**1x", false, 0, "1x"},
      {"**\t12", false, 0, "\t12"},
      {"\xc3\xa9*7", true, 7, ""},  // two characters, not two bytes
  };
  for (const Case& c : cases) {
    // Six empty lines and the width line make up the seven lines of a footer, so there are no
    // entries and the result depends on the width line alone.
    const std::string file = "\r\n\r\n\r\n\r\n\r\n\r\n" + c.line + "\r\n";
    SongList list;
    // A value that no case yields, so a failed read that touched the width would be noticed.
    list.width = 4242;
    const Status status = ParseSongList(file, list);
    EXPECT_EQ(status.ok(), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(list.width, c.width) << c.line;
    } else {
      EXPECT_EQ(status.message, "'" + c.rest + "' is not a valid integer value") << c.line;
      EXPECT_EQ(list.width, 4242) << "a failed read leaves the list as it was";
    }
  }
}

// Only the one line break that ends the width line is allowed for. A second one adds an empty last
// line, which is then read as the width line and fails. The list passed in already holds entries,
// to show that they survive the failure along with the width.
TEST(ReadSongList, ALineBreakAfterTheWidthLineMakesTheLastLineEmpty) {
  SongList list = Parsed(SaveList(kAbbaBeatles));
  const SongList before = list;
  const Status status = ParseSongList(SaveList(kAbbaBeatles) + "\r\n", list);
  EXPECT_EQ(status.message, "'' is not a valid integer value");
  EXPECT_EQ(list.width, before.width);
  EXPECT_EQ(list.entries, before.entries);
}

// The two entries have their songs at offset 12, which is the width 1 plus 11; the other seven
// lines are the footer, whose banner text the reader does not compare with anything.
TEST(ReadSongList, LineEnds) {
  // CR LF, a lone CR and a lone LF each end a line; LF CR is two line ends.
  // A Ctrl-Z ends the file wherever it stands.
  // Spaces() first: g++ 12 at -O3 warns (-Wrestrict) on "A" + Spaces(11).
  const std::vector<std::string> lines = {Spaces(11).insert(0, 1, 'A') + "1", Spaces(11).insert(0, 1, 'B') + "2",
                                          "", "", "**", "**", "**", "**", "**1"};
  const std::vector<SongEntry> entries = {{"A ", "1"}, {"B ", "2"}};
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    const SongList list = Parsed(text);
    EXPECT_EQ(list.width, 1);
    EXPECT_EQ(list.entries, entries) << ::testing::PrintToString(end);
  }
  // LF CR after the first entry makes an empty line of its own, which becomes an entry with empty
  // artist and song between the other two.
  std::string text = lines[0] + "\n\r";
  for (size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\n";
  EXPECT_EQ(Parsed(text).entries, (std::vector<SongEntry>{{"A ", "1"}, {"", ""}, {"B ", "2"}}));

  // The text after the Ctrl-Z has a number at its end. Were it read, it would be the last line and
  // so take the place of the real width line.
  text.clear();
  for (size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\r\n";
  EXPECT_EQ(Parsed(text + "\x1a" + "C" + Spaces(10) + "3\r\n").entries, (std::vector<SongEntry>{{"B ", "2"}}));
}

// The artist's window runs up to the song, so it holds the artist, the padding and the song's
// leading space. The run of spaces at its end shrinks to one, while runs inside the name stay. An
// artist saved without a trailing space therefore comes back with one, and an empty artist comes
// back as a single space.
TEST(ReadSongList, ArtistIsItsWindowWithThePaddingShortenedToOneSpace) {
  struct Case {
    const char* why;
    std::vector<SongEntry> written;
    std::vector<std::string> artists;
  };
  const Case cases[] = {
      {"trailing space kept", {{"Abba ", " SOS"}, {"Beatles ", " Help"}}, {"Abba ", "Beatles "}},
      {"one shorter than the longest gains no space", {{"Abba ", " SOS"}, {"Queen ", " Bo"}}, {"Abba ", "Queen "}},
      {"three inner spaces stay", {{"A   B", " x"}, {"C ", " y"}}, {"A   B ", "C "}},
      {"no trailing space gains one", {{"ABBA", " SOS"}}, {"ABBA "}},
      {"empty artist", {{"", " x"}, {"Abba ", " y"}}, {" ", "Abba "}},
  };
  for (const Case& c : cases) {
    const SongList list = Parsed(SaveList(c.written));
    ASSERT_EQ(list.entries.size(), c.artists.size()) << c.why;
    for (size_t i = 0; i < c.artists.size(); ++i) EXPECT_EQ(list.entries[i].artist, c.artists[i]) << c.why;
  }
}

// The tag is taken off once, from the column it shares on the lines. " Song  Cd1" has 10
// characters and is padded to 12, so the tag starts at 18 + 12 = 30, well after the "Cd1" that
// belongs to the song, which stays.
TEST(ReadSongList, SongEndsBeforeTheSharedTagAndKeepsInnerSpaces) {
  struct Case {
    std::string tag;
    std::vector<SongEntry> written;
    std::vector<std::string> songs;
  };
  const Case cases[] = {
      {"", {{"Abba ", " SOS"}, {"Beatles ", " Help"}}, {"SOS", "Help"}},
      {"Cd1", {{"Abba ", " SOS"}, {"Beatles ", " Help"}}, {"SOS", "Help"}},
      {"Disk 2", {{"Abba ", " SOS"}, {"Beatles ", " Help"}}, {"SOS", "Help"}},
      {"   ", {{"Abba ", " SOS"}}, {"SOS"}},
      {" x ", {{"Abba ", " SOS"}, {"Beatles ", " Help"}}, {"SOS", "Help"}},
      {"1234567890", {{"Abba ", " Live  at  Wembley"}, {"Beatles ", " Help"}}, {"Live  at  Wembley", "Help"}},
      {"Cd1", {{"Abba ", " Song  Cd1"}, {"Beatles ", " Help"}}, {"Song  Cd1", "Help"}},
      {"", {{"Abba ", " A  B"}, {"Beatles ", " C   D"}}, {"A  B", "C   D"}},
      {"", {{"Abba ", ""}}, {""}},
  };
  for (const Case& c : cases) {
    const SongList list = Parsed(SaveList(c.written, c.tag));
    ASSERT_EQ(list.entries.size(), c.songs.size()) << c.tag;
    for (size_t i = 0; i < c.songs.size(); ++i) EXPECT_EQ(list.entries[i].song, c.songs[i]) << "tag '" << c.tag << "'";
  }
}

// Songs that end in two spaces and a short word keep it, and tags that hold
// two spaces or end in spaces are taken off whole, so such a list pairs with
// the same songs saved untagged.
TEST(ReadSongList, TagRuleKeepsSongEndsAndTakesWholeTags) {
  // Saved from the compare window: lines of different lengths, no tag.
  const std::vector<SongEntry> live = {{"Abba ", "SOS  Live"}, {"Beatles ", "Help"}};
  EXPECT_EQ(Parsed(CompareListText(TableOf(live), 2, 8)).entries, live);
  // Both lines end in the same word, but it starts at offset 18 + 5 = 23 on one and 18 + 6 = 24 on
  // the other. An ending counts as a tag only where it lines up, so the songs keep theirs.
  const std::vector<SongEntry> bothLive = {{"Abba ", "SOS  (Live)"}, {"Beatles ", "Help  (Live)"}};
  EXPECT_EQ(Parsed(CompareListText(TableOf(bothLive), 2, 8)).entries, bothLive);
  // The same songs saved again from the compare window stay whole.
  const SongList again = Parsed(CompareListText(TableOf(bothLive), 2, 8));
  EXPECT_EQ(Parsed(CompareListText(TableOf(again.entries), 2, again.width)).entries, bothLive);

  const std::vector<SongEntry> written = {{"Abba ", " SOS"}, {"Beatles ", " Help"}, {"Queen ", " Bo  Live"}};
  const EntryList untagged = Parsed(SaveList(written)).entries;
  ASSERT_EQ(untagged, (std::vector<SongEntry>{{"Abba ", "SOS"}, {"Beatles ", "Help"}, {"Queen ", "Bo  Live"}}));
  // Whatever the tag, even one of spaces only or one equal to the end of a song, the entries must
  // match those of the untagged save.
  for (const std::string tag : {"a  b", "x  ", "  x", " ", "Live", "  Live", "1  2  3  4"}) {
    EXPECT_EQ(Parsed(SaveList(written, tag)).entries, untagged) << "tag '" << tag << "'";
  }
  // The first line alone would take "Live" for a tag; the second says no.
  const std::vector<SongEntry> twoEnds = {{"Queen ", " Bo  Live"}, {"Abba ", " SOS  Now"}};
  for (const std::string tag : {"", "Cd1"}) {
    EXPECT_EQ(Parsed(SaveList(twoEnds, tag)).entries,
              (std::vector<SongEntry>{{"Queen ", "Bo  Live"}, {"Abba ", "SOS  Now"}}))
        << "tag '" << tag << "'";
  }
}

// Width 3 gives an artist window of 14 characters, and all three lines end inside it, so their
// songs are empty. "Ab" gains no space, since there is no padding to shorten. With width -12 the
// window would end at -1; it counts as empty and the whole line becomes the song.
TEST(ReadSongList, ShortAndEmptyLinesGiveShortEntries) {
  const std::string footer = "\r\n\r\n1\r\n2\r\n3\r\n4\r\n**3\r\n";
  const SongList list = Parsed("\r\nAb\r\nArtist      \r\n" + footer);
  EXPECT_EQ(list.entries, (std::vector<SongEntry>{{"", ""}, {"Ab", ""}, {"Artist ", ""}}));
  const SongList negative = Parsed("Abcdefghijklmn\r\n\r\n\r\n1\r\n2\r\n3\r\n4\r\n**-12\r\n");
  EXPECT_EQ(negative.entries, (std::vector<SongEntry>{{"", "Abcdefghijklmn"}}));
}

// LF and CR would split an entry over two lines, and a Ctrl-Z would end the file for the reader.
// Each is replaced by exactly one character, in artist, song and tag alike, so the column widths
// stay right.
TEST(SongListCells, LineBreakingBytesAreWrittenAsQuestionMarks) {
  const std::vector<SongEntry> written = {{"A\nB ", " x\ry"}, {"C\x1a ", " z"}};
  const std::string text = SaveList(written, "t\n");
  EXPECT_EQ(LinesOf(text).size(), 9u);
  EXPECT_EQ(text.find('\x1a'), std::string::npos);
  EXPECT_EQ(Parsed(text).entries, (std::vector<SongEntry>{{"A?B ", "x?y"}, {"C? ", "z"}}));
  EXPECT_EQ(LinesOf(CompareListText(TableOf(written), 2, 0)).size(), 9u);
}

// Texts of up to 255 characters (any name cut from a file name) are laid
// out in the columns; a longer one goes on a line of its own form, which the
// columns of the others do not pad to, and reads back whole.
TEST(SongListWidths, TextsLongerThan255CharactersGoOnLongLines) {
  const std::string fits(254, 'f');
  int width = 0;
  EXPECT_EQ(LinesOf(SaveList({{fits + " ", " Song"}, {"B ", " Other"}}, "", &width))[8], "**255");
  EXPECT_EQ(width, 255);

  const std::string longArtist(300, 'a');
  const std::string text = SaveList({{longArtist + " ", " Song"}, {"B ", " Other"}}, "", &width);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(LinesOf(text)[1], "B            Other  ");
  EXPECT_EQ(LinesOf(text)[8], "**2");
  EXPECT_EQ(Parsed(text).entries, (std::vector<SongEntry>{{longArtist + " ", "Song"}, {"B ", "Other"}}));
  const std::string longSong(400, 's');
  EXPECT_EQ(Parsed(SaveList({{"A ", " " + longSong}, {"B ", " x"}, {longArtist + " ", " y"}}, "Cd1")).entries,
            (std::vector<SongEntry>{{"A ", longSong}, {"B ", "x"}, {longArtist + " ", "y"}}));
}

TEST(SongListWidths, CountUtf8CharactersAndStrayBytesAsOneEach) {
  // "Bj\xc3\xb6rk " is five characters in six bytes; "\xff" a stray byte.
  const std::vector<SongEntry> written = {{"Bj\xc3\xb6rk ", " J\xc3\xb3ga"}, {"Sigur ", " x"}, {"\xff ", " y"}};
  int width = 0;
  const std::string text = SaveList(written, "", &width);
  // "Sigur " and the first artist both count 6 characters, though the latter takes 7 bytes; a
  // width counted in bytes would be 7 and shift the songs.
  EXPECT_EQ(width, 6);
  for (const std::string& line : LinesOf(text)) {
    if (line.empty() || line[0] == '*') continue;
    // Songs start at 6 + 10 = 16 characters, which is a different byte offset on each line, so
    // SkipChars turns the character count into an offset before the line is cut. The character
    // found there is the song's leading space.
    EXPECT_EQ(CharCount(line.substr(0, SkipChars(line, 16))), 16);
    EXPECT_EQ(line.substr(SkipChars(line, 16), 1), " ") << "every song begins in the same column: " << line;
  }
  EXPECT_EQ(Parsed(text).entries,
            (std::vector<SongEntry>{{"Bj\xc3\xb6rk ", "J\xc3\xb3ga"}, {"Sigur ", "x"}, {"\xff ", "y"}}));
}

// A Save List file opened, saved from the compare window with the width it
// was opened with, and opened again gives the same entries; and a further
// compare-window save writes the same bytes.
TEST(SongListRoundTrip, SaveListThenCompareWindowSaveKeepsEveryEntry) {
  struct Case {
    std::string tag;
    std::vector<SongEntry> entries;
  };
  const Case cases[] = {
      {"", {{"Abba ", " SOS"}, {"Beatles ", " Help"}}},
      {"Cd1", {{"Abba ", " SOS"}, {"Queen ", " Bohemian  Rhapsody"}}},
      {"666 Diablo", {{"A   B ", " Song  Two"}, {"Bj\xc3\xb6rk ", " J\xc3\xb3ga"}}},
      {" ", {{std::string(300, 'x') + " ", " Long"}, {"", " No artist"}, {"Abba ", ""}}},
      {"", {{"Single ", " Live  at Wembley Stadium"}}},
      {"", {{"Single ", " Help"}}},
      {"Cd1", {{"Beatles ", " Yesterday"}, {"Boyz II Men ", " Yesterday"}}},
  };
  for (const Case& c : cases) {
    const SongList opened = Parsed(SaveList(c.entries, c.tag));
    const SongTable grid = TableOf(opened.entries);
    // The first save writes the width minus one, and that smaller number is the one held after
    // reopening. It is then below the longest artist, so the writer goes back to the artist's
    // length: 8 is written as 7, and 7 is raised to 8 and written as 7 again. Without that, each
    // save would narrow the list.
    const std::string saved = CompareListText(grid, Count(opened.entries), opened.width);
    EXPECT_EQ(CompareListText(opened.entries, opened.width), saved) << "the list's own writer writes the same bytes";
    const SongList reopened = Parsed(saved);
    EXPECT_EQ(reopened.entries, opened.entries) << "tag '" << c.tag << "'";
    const std::string savedAgain = CompareListText(TableOf(reopened.entries), Count(reopened.entries), reopened.width);
    EXPECT_EQ(savedAgain, saved) << "tag '" << c.tag << "'";
  }
}

// The same songs saved into two lists with different other artists, song
// widths and tags read back as the same entries, so the compare pairs them.
TEST(SongListRoundTrip, SameSongsReadBackAlikeWhateverTheWidthsAndTags) {
  // The extra entry of each list is appended at the end, so a shared song has the same index in
  // both and can be compared by position.
  const std::vector<SongEntry> shared = {{"Abba ", " SOS"}, {"Queen ", " Bohemian  Rhapsody"}, {"Abb ", " S"}};
  std::vector<SongEntry> mine = shared;
  mine.push_back({"A", " a"});
  std::vector<SongEntry> theirs = shared;
  theirs.push_back({"Some Very Long Artist Name ", " And an even longer song name than the others"});

  const SongList own = Parsed(SaveList(mine, "Cd1"));
  const SongList friends = Parsed(SaveList(theirs, "Disk 2"));
  ASSERT_NE(own.width, friends.width);
  for (size_t i = 0; i < shared.size(); ++i) EXPECT_EQ(own.entries[i], friends.entries[i]);

  // And again after each side was saved from the compare window, once with
  // a width smaller than its longest artist.
  const SongList ownAgain = Parsed(CompareListText(TableOf(own.entries), Count(own.entries), own.width));
  // The width of 2 is far below the 27 characters of the longest artist, so the writer pads to 27
  // and the entries are unaffected.
  const SongList friendsAgain = Parsed(CompareListText(TableOf(friends.entries), Count(friends.entries), 2));
  for (size_t i = 0; i < shared.size(); ++i) {
    EXPECT_EQ(ownAgain.entries[i], own.entries[i]);
    EXPECT_EQ(friendsAgain.entries[i], own.entries[i]);
  }
}

// A byte that is not part of a well-formed UTF-8 sequence counts as one character by itself. A
// sequence cut short by a space, "\xe2\x82 ", therefore counts 3: two stray bytes and the space.
TEST(Utf8Chars, CountsAndStepsBackAlike) {
  struct Case {
    std::string text;
    int64_t chars;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xc3\xb6", 1},
      {"\xe2\x82\xac", 1},
      {"\xf0\x9f\x8e\xb5", 1},
      {"\xc3", 1},
      {"\xe2\x82 ", 3},
      {"\x80\x80\x80\x80\x80", 5},
      {"\xc0\xaf", 2},               // overlong
      {"\xed\xa0\x80", 3},           // surrogate
      {"\xf4\x90\x80\x80", 4},       // above U+10FFFF
      {"\xff\xc3\xb6\xe2\x82", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharCount(c.text), c.chars) << ::testing::PrintToString(c.text);
    int64_t back = 0;
    // Walks from the end to the start one character at a time. Both directions must split
    // malformed bytes in the same way, or code that trims from the end would disagree with the
    // columns counted from the front.
    for (size_t end = c.text.size(); end > 0; end = PrevCharStart(c.text, end)) ++back;
    EXPECT_EQ(back, c.chars) << ::testing::PrintToString(c.text);
    // Skipping exactly as many characters as the text holds must land on its end, which ties the
    // character count to byte offsets.
    EXPECT_EQ(SkipChars(c.text, c.chars), c.text.size());
  }
}

}  // namespace
}  // namespace tunevault
