// Lists in the shapes people send: each fixture in tests/listfile/shapes
// holds the same seven songs as songs.txt, a list as Save List writes it,
// and must open into entries that pair with all of that list's. The rest
// are the edges of telling the shapes apart, on bytes in memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/ioerror.h"
#include "compare/comparelists.h"
#include "listfile/songlist.h"
#include "tests/listfile/listtext.h"

namespace tunevault {
namespace {

using testing::Parsed;

const std::string kShapes = TUNEVAULT_SHAPES_DIR;

SongList Read(const std::string& name) {
  SongList list;
  const Status status = ReadSongList(kShapes + "/" + name, list);
  EXPECT_TRUE(status.ok()) << name << ": " << status.message;
  return list;
}

TEST(ListShapes, EveryShapeOpensAndPairsWithTheSameSongsAsATunevaultList) {
  const SongList songs = Read("songs.txt");
  ASSERT_EQ(songs.entries, (std::vector<SongEntry>{{"Abba ", "SOS - Live"},
                                                   {"Abba ", "SOS"},
                                                   {"Beatles ", "Help"},
                                                   {"Bj\xc3\xb6rk ", "J\xc3\xb3ga"},
                                                   {"Intro.mp3 ", ""},
                                                   {"Queen ", "Bohemian Rhapsody"},
                                                   {"The Police ", "Roxanne"}}));
  struct Shape {
    const char* file;
    int32_t width;   // what the list's side holds for its saves
    size_t skipped;  // lines that are no songs
  };
  const Shape shapes[] = {
      {"utf8-bom.txt", 11, 0},           // a UTF-8 byte-order mark
      {"utf16le.txt", 11, 0},            // UTF-16, little endian, with its mark
      {"utf16be.txt", 10, 0},            // UTF-16, big endian: a compare-window list
      {"tabs.txt", 11, 0},               // runs of spaces turned into tabs
      {"nofooter-savelist.txt", 11, 0},  // Save List's form, tagged, without the footer
      {"nofooter-compare.txt", 10, 0},   // the compare window's form without the footer
      {"plain.txt", 0, 0},               // "Artist - Song" lines
      {"plain-mp3.txt", 0, 0},           // file names
      {"playlist.m3u", 0, 0},            // #EXTM3U, paths and a file:// address
      {"playlist.m3u8", 0, 0},           // Windows paths, no #EXTM3U
      // A mail: a greeting, a heading and its underline, en and em dashes,
      // a signature.
      {"plain-mail.txt", 0, 6},
      // Damaged UTF-16: a lone surrogate in a footer line, one byte more
      // after the last line end.
      {"utf16le-damaged.txt", 11, 0},
      // The same in a plain list with dashes, the surrogate in its greeting.
      {"utf16be-plain-damaged.txt", 0, 1},
      // Tunevault's own exports: a tsv scan with sizes, paths and formats;
      // a csv with CR LF, its fields in another order, some quoted, and
      // lists; a json with keys in any order and case, and values of every
      // kind.
      {"export.tsv", 0, 0},
      {"export.csv", 0, 0},
      {"export.json", 0, 0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.file);
    const SongList list = Read(shape.file);
    EXPECT_EQ(list.entries, songs.entries);
    EXPECT_EQ(list.width, shape.width);
    EXPECT_EQ(list.skippedLines, shape.skipped);
    const CompareResult result = CompareLists(list.entries, songs.entries);
    EXPECT_TRUE(result.ownLeft.empty());
    EXPECT_TRUE(result.friendLeft.empty());
  }
}

// Every list Save List or the compare window writes reads without its
// footer into exactly the entries it gives with it.
TEST(ListShapes, AlignedListsWithoutTheirFooterReadAsWithIt) {
  const std::vector<std::vector<SongEntry>> lists = {
      {{"Abba ", " SOS"}, {"Beatles ", " Help"}},
      {{"Single ", " Live  at Wembley"}},
      {{"A   B ", " Song  Two"}, {"", " No artist"}, {"Abba ", ""}, {"Bj\xc3\xb6rk ", " J\xc3\xb3ga"}},
      {{"ABBA", " SOS"}, {"Queen ", "  Two spaces"}},
  };
  for (const std::vector<SongEntry>& entries : lists) {
    for (const std::string tag : {"", "Cd1", "a  b"}) {
      int width = 0;
      const std::string saved = SongListText(testing::TableOf(entries), testing::Count(entries), tag, width);
      const SongList withFooter = Parsed(saved);
      const std::string compare = CompareListText(withFooter.entries, withFooter.width);
      for (const std::string& text : {saved, compare}) {
        const SongList full = Parsed(text);
        const std::vector<std::string> lines = testing::LinesOf(text);
        std::string cut;
        for (size_t i = 0; i + 7 < lines.size(); ++i) cut += lines[i] + "\r\n";
        const SongList footerless = Parsed(cut);
        EXPECT_EQ(footerless.entries, full.entries) << cut;
        EXPECT_EQ(footerless.width, full.width) << cut;
        // What is left of a footer cut short is no entry.
        EXPECT_EQ(Parsed(cut + "\r\n\r\n" + lines[lines.size() - 5] + "\r\n").entries, full.entries) << cut;
      }
    }
  }
}

TEST(ListShapes, EdgesBetweenTheShapes) {
  // A tab inside a name of a list with its footer stays: its columns are
  // where the width line says.
  const std::vector<SongEntry> tabbed = {{"Abba ", " S\tO\tS"}, {"Beatles ", " Help"}};
  int width = 0;
  const std::string saved = SongListText(testing::TableOf(tabbed), 2, "", width);
  EXPECT_EQ(Parsed(saved).entries, (std::vector<SongEntry>{{"Abba ", "S\tO\tS"}, {"Beatles ", "Help"}}));

  // Broken UTF-16 gives replacement characters, never a failure.
  const std::string units(
      "\xFF\xFE"
      "A\0 \0-\0 \0\x00\xD8"
      "B\0\n\0"
      "C\0 \0-\0 \0"
      "D\0\x01",
      27);
  EXPECT_EQ(Parsed(units).entries, (std::vector<SongEntry>{{"A ",
                                                            "\xEF\xBF\xBD"
                                                            "B"},
                                                           {"C ", "D\xEF\xBF\xBD"}}));

  // Playlist lines that are not audio files are no entries, and a title
  // without " - " leaves the entry to the file's name; a plain line keeps a
  // " - " inside its song.
  EXPECT_EQ(Parsed("#EXTM3U\r\n#EXTINF:1,x\r\nradio.pls\r\nhttp://host/a%20-%20b.mp3\r\nfile:///c%0D%0A%1a%20-%20d.mp3\n")
                .entries,
            (std::vector<SongEntry>{{"a ", "b"}, {"c%0D%0A%1a ", "d"}}));
  EXPECT_EQ(Parsed("  Abba - SOS - Live  \n\nAbba - SOS.MP3\n").entries,
            (std::vector<SongEntry>{{"Abba ", "SOS - Live"}, {"Abba ", "SOS"}}));

  // A list whose footer is there but damaged gives the message for its
  // width line, as before, and so does a text whose last seven lines stand
  // where a footer does; anything else that is none of the shapes is no
  // song list.
  const std::vector<std::string> lines = testing::LinesOf(saved);
  std::string footer;
  for (size_t i = lines.size() - 7; i + 1 < lines.size(); ++i) footer += lines[i] + "\r\n";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {saved.substr(0, saved.size() - 3) + "x\r\n", "'x' is not a valid integer value"},
      {saved + "\r\n", "'' is not a valid integer value"},
      {saved + "\r\n\r\n\r\n", "'' is not a valid integer value"},
      {"Hi there\r\n" + footer + "##x\r\n", "'x' is not a valid integer value"},
      {"\r\n\r\n\r\n\r\n\r\n\r\n*\r\n", "'' is not a valid integer value"},
      {"hello\nworld\n", "Not a song list"},
      {"/music/a.txt\n", "Not a song list"},
      {"Abba - SOS\nNo hyphen\nNor here\n", "Not a song list"},  // fewer than half are songs
      {"Abba\t- SOS\nAbba-SOS\nAbba \xE2\x80\x93SOS\n", "Not a song list"},
      {"Sent from my phone\n", "Not a song list"},
      {"", "Not a song list"},
      {"\r\n\r\n", "Not a song list"},
      {"Hi there\r\n\r\n\r\nBye\r\n\r\n\r\n\r\n\r\n\r\n**\r\n", "'' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SongList list;
    list.width = 4242;
    EXPECT_EQ(ParseSongList(c.text, list).message, c.message) << c.text;
    EXPECT_EQ(list.width, 4242) << "a failed read leaves the list as it was";
  }
}

// A plain list keeps its songs and skips what is no song, as long as at
// least half of its lines that are not empty are songs; en and em dashes
// between spaces separate artist and song as " - " does, the first of
// them on a line being the split.
TEST(ListShapes, PlainListsSkipStrayLinesAndSplitAtDashes) {
  const std::string en = "\xE2\x80\x93", em = "\xE2\x80\x94";
  struct Case {
    const char* what;
    std::string text;
    std::vector<SongEntry> entries;
    size_t skipped;
  };
  const Case cases[] = {
      {"a greeting and a signature", "Hello Bob,\n\nAbba - SOS\nYes - Owner\n\nBob\n",
       {{"Abba ", "SOS"}, {"Yes ", "Owner"}}, 2},
      {"a heading and its underline", "My songs\n--------\nAbba - SOS\nYes - Owner.mp3\n",
       {{"Abba ", "SOS"}, {"Yes ", "Owner"}}, 2},
      {"exactly half are songs", "Abba - SOS\nNo hyphen here\n", {{"Abba ", "SOS"}}, 1},
      {"one song alone", "  Abba - SOS  \n", {{"Abba ", "SOS"}}, 0},
      {"an en dash", "Abba " + en + " SOS\n", {{"Abba ", "SOS"}}, 0},
      {"an em dash", "Abba " + em + " SOS\n", {{"Abba ", "SOS"}}, 0},
      {"a dash with .mp3", "Abba " + en + " SOS.mp3\n", {{"Abba ", "SOS"}}, 0},
      {"the first separator splits", "A " + en + " B - C\nD - E " + em + " F\nG " + em + " H " + en + " I\n",
       {{"A ", "B - C"}, {"D ", "E " + em + " F"}, {"G ", "H " + en + " I"}}, 0},
      {"a dash without spaces is no separator", "Abba - SOS\nJay" + en + "Z\n", {{"Abba ", "SOS"}}, 1},
      {"a name that is not UTF-8", "BEYONC\xC9 - Halo\nGr\xFC\xDF" "e\n", {{"BEYONC\xC9 ", "Halo"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SongList list = Parsed(c.text);
    EXPECT_EQ(list.entries, c.entries);
    EXPECT_EQ(list.skippedLines, c.skipped);
    EXPECT_EQ(list.width, 0);
  }
  // A list Tunevault writes skips nothing, and a list with a footer takes
  // every line as an entry, songs or not.
  int width = 0;
  EXPECT_EQ(Parsed(SongListText(testing::TableOf({{"Hi Bob", ""}, {"Abba ", " SOS"}}), 2, "", width)).skippedLines, 0u);
}

// Damaged UTF-16 converts what is whole and puts U+FFFD for each unit that
// is no character; an odd byte after the last line end holds nothing and
// is dropped, so a list's width line stays its last line.
TEST(ListShapes, DamagedUtf16ReadsAroundTheDamage) {
  const std::string fffd = "\xEF\xBF\xBD";
  const auto le = [](std::u16string_view text, std::string_view tail = {}) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes.append(tail);
  };
  const auto be = [](std::u16string_view text, std::string_view tail = {}) {
    std::string bytes = "\xFE\xFF";
    for (const char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit >> 8));
      bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes.append(tail);
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<SongEntry> entries;
  };
  const Case cases[] = {
      {"a lone high surrogate", le(u"A - \xD800" u"B\r\nC - D\r\n"), {{"A ", fffd + "B"}, {"C ", "D"}}},
      {"a lone low surrogate", be(u"A - \xDC00" u"B\r\nC - D\r\n"), {{"A ", fffd + "B"}, {"C ", "D"}}},
      {"two high surrogates and a low one", le(u"A - \xD800\xD800\xDC00" u"B\r\n"),
       {{"A ", fffd + "\xF0\x90\x80\x80" "B"}}},
      {"a surrogate at the end", be(u"A - B\r\nC - D\xD800"), {{"A ", "B"}, {"C ", "D" + fffd}}},
      {"an odd byte that ends a line", le(u"A - B\r\nC - D", "x"), {{"A ", "B"}, {"C ", "D" + fffd}}},
      {"an odd byte after the last line end", le(u"A - B\r\n", "\n"), {{"A ", "B"}}},
      {"an odd byte after a lone LF", be(u"A - B\n", "\0"), {{"A ", "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parsed(c.text).entries, c.entries);
  }
  // A Tunevault list in UTF-16 with one byte more at its end reads as
  // without it; a width line that the damage reaches keeps its message.
  int width = 0;
  const std::string saved = SongListText(testing::TableOf({{"Abba ", " SOS"}}), 1, "", width);
  const std::u16string units(saved.begin(), saved.end());
  EXPECT_EQ(Parsed(le(units, "\n")).entries, (std::vector<SongEntry>{{"Abba ", "SOS"}}));
  EXPECT_EQ(Parsed(be(units, "\r")).width, 5);
  SongList list;
  EXPECT_EQ(ParseSongList(le(units.substr(0, units.size() - 2), "x"), list).message,
            "'5" + fffd + "' is not a valid integer value");
}

// A byte lost from (or added to) UTF-16 puts every unit after it out of
// step. The next line end shows where the step is lost; from there the
// text is read in step again: the line the damage is in loses the
// character it hit, marked with U+FFFD, and every line after reads as it
// was written.
TEST(ListShapes, Utf16OutOfStepIsReadInStepAgain) {
  const std::string fffd = "\xEF\xBF\xBD";
  const auto utf16 = [](std::u16string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      bytes.push_back(little ? low : high);
      bytes.push_back(little ? high : low);
    }
    return bytes;
  };
  const std::u16string plain = u"Abba - SOS\r\nQueen - Bohemian\r\nYes - Owner\r\nBj\u00f6rk - J\u00f3ga\n";
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "little endian" : "big endian");
    const std::string whole = utf16(plain, little);
    const size_t queen = 2 + 2 * plain.find(u"Queen");
    struct Case {
      const char* what;
      std::string text;
      std::vector<SongEntry> entries;
    };
    const Case cases[] = {
        {"a byte lost in a name", std::string(whole).erase(queen + 3, 1),
         {{"Abba ", "SOS"}, {"Q" + fffd + "een ", "Bohemian"}, {"Yes ", "Owner"}, {"Bj\xC3\xB6rk ", "J\xC3\xB3ga"}}},
        {"a byte more in a name", std::string(whole).insert(queen + 4, 1, 'x'),
         {{"Abba ", "SOS"}, {"Qu" + fffd + "een ", "Bohemian"}, {"Yes ", "Owner"}, {"Bj\xC3\xB6rk ", "J\xC3\xB3ga"}}},
        {"a byte lost from a line end", std::string(whole).erase(queen - 3, 1),
         {{"Abba ", "SOS" + fffd}, {"Queen ", "Bohemian"}, {"Yes ", "Owner"}, {"Bj\xC3\xB6rk ", "J\xC3\xB3ga"}}},
        {"two bytes lost, two lines apart", std::string(whole).erase(2 + 2 * plain.find(u"Owner") + 1, 1).erase(queen + 3, 1),
         {{"Abba ", "SOS"}, {"Q" + fffd + "een ", "Bohemian"}, {"Yes ", fffd + "wner"}, {"Bj\xC3\xB6rk ", "J\xC3\xB3ga"}}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Parsed(c.text).entries, c.entries);
    }
    // Lines in step that hold characters of the form a step lost shows
    // (U+3000, U+4E00, U+0D00) are read as they are.
    const std::u16string wide = u"\u4e00\u3000\u4e00\u3000 - \u0d00\u4e00\r\nA - B\r\n";
    EXPECT_EQ(Parsed(utf16(wide, little)).entries,
              (std::vector<SongEntry>{{"\xE4\xB8\x80\xE3\x80\x80\xE4\xB8\x80\xE3\x80\x80 ", "\xE0\xB4\x80\xE4\xB8\x80"},
                                      {"A ", "B"}}));
  }

  // A thousand songs saved as a list, one byte lost early on: every song
  // after the damage is there.
  std::vector<SongEntry> rows;
  for (int i = 0; i < 1000; ++i) rows.emplace_back("Artist " + std::to_string(i) + " ", " Song " + std::to_string(i));
  int width = 0;
  const std::string saved = SongListText(testing::TableOf(rows), 1000, "", width);
  std::string damaged = utf16(std::u16string(saved.begin(), saved.end()), true);
  damaged.erase(2 + 2 * saved.find("Song 10") + 1, 1);
  const SongList list = Parsed(damaged);
  ASSERT_EQ(list.entries.size(), 1000u);
  EXPECT_EQ(list.width, width);
  const auto at = [&list](size_t i) {
    const EntryView entry = list.entries[i];
    return SongEntry(entry.artist, entry.song);
  };
  EXPECT_EQ(at(9), (SongEntry{"Artist 9 ", "Song 9"}));
  EXPECT_EQ(at(11), (SongEntry{"Artist 11 ", "Song 11"}));
  EXPECT_EQ(at(999), (SongEntry{"Artist 999 ", "Song 999"}));
}

std::string Footer(int32_t width) {
  return "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n"
         "**        example.org        **\r\n** Do not remove this info ! **\r\n**" +
         std::to_string(width) + "\r\n";
}

// Tabs an editor put for spaces are expanded, but never so that a list
// takes much more memory than its text: a text whose tabs would expand past
// that is read with its tabs as they stand.
TEST(ListShapes, TabsExpandOnlyWithinTheTextsSize) {
  // Within the bound: as the list with spaces reads.
  const std::string spaced = "Abba" + std::string(20, ' ') + "SOS\r\nQueen" + std::string(19, ' ') + "Bohemian\r\n";
  const std::string tabbed = "Abba\t\t\tSOS\r\nQueen\t\t\tBohemian\r\n";
  EXPECT_EQ(Parsed(tabbed + Footer(13)).entries, Parsed(spaced + Footer(13)).entries);
  EXPECT_EQ(Parsed(tabbed).entries, (std::vector<SongEntry>{{"Abba ", "SOS"}, {"Queen ", "Bohemian"}}));

  // A line that would expand to more than the whole text and 64 KB.
  const std::string tabs(20000, '\t');
  EXPECT_EQ(Parsed("Abba" + tabs + "SOS\r\n" + Footer(4)).entries,
            (std::vector<SongEntry>{{"Abba" + tabs.substr(0, 10), tabs.substr(11) + "SOS"}}));
  SongList list;
  EXPECT_EQ(ParseSongList("Abba" + tabs + "SOS\r\nYes" + tabs + "Owner\r\n", list).message, "Not a song list");

  // Lines that each fit, whose entries would take more than twice the text
  // and 64 KB: tabs between short names.
  std::string columns;
  for (int i = 0; i < 30000; ++i) columns += "a\t\tb\t\tc\n";
  const SongList asTheyStand = Parsed(columns + Footer(21));
  ASSERT_EQ(asTheyStand.entries.size(), 30000u);
  EXPECT_EQ(asTheyStand.entries[0], (SongEntry{"a\t\tb\t\tc", ""}));
  EXPECT_EQ(ParseSongList(columns, list).message, "Not a song list");
  // Fewer of them, within the slack, expand.
  EXPECT_EQ(Parsed(columns.substr(0, 900) + Footer(21)).entries[0], (SongEntry{"a" + std::string(15, ' ') + "b ", "c"}));
}

// The same in a child whose address space holds at most three times the
// text more than it held with the text: tabs that would take far more
// (millions of them on one line, or between the letters of long names)
// read within it, and so does a large list an editor tabbed.
TEST(ListShapes, TabbedTextsReadWithinThreeTimesTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer maps more address space than the limit allows";
#endif
#endif
  constexpr size_t kBytes = 6 << 20;
  // Save List's form with a tag, the runs of spaces before each tab stop
  // turned into tabs: each artist padded to column 40, each song to 80.
  const auto tabsTo = [](size_t column, size_t stop) { return std::string((stop - column / 8 * 8) / 8, '\t'); };
  std::string savedList;
  for (int i = 0; savedList.size() < kBytes; ++i) {
    const std::string artist = "Artist " + std::to_string(i % 5000), song = " Song " + std::to_string(i);
    savedList += artist + tabsTo(artist.size(), 40) + song + tabsTo(40 + song.size(), 80) + "Cd1\r\n";
  }
  std::string columns;
  while (columns.size() < kBytes) columns += "a\t\tb\t\tc\n";
  std::string letters = "a";
  while (letters.size() < kBytes) letters += "\t\ta";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"one line of tabs", std::string(kBytes, '\t')},
      {"one line of tabs with a footer", std::string(kBytes, '\t') + "\r\n" + Footer(99999999)},
      {"tabs between long names", letters + "\r\n" + Footer(99999999)},
      {"tabs between short names", columns},
      {"a large tabbed list", savedList + Footer(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      size_t held = 0;
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmSize:")) held = std::stoul(line.substr(7)) * 1024;
      }
      const rlimit limit{held + 3 * c.text.size() + (16 << 20), RLIM_INFINITY};
      if (held == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
      SongList read;
      const Status result = ParseSongList(c.text, read);
      _exit(result.message == IoErrorText(ENOMEM) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: out of memory";
  }
  // The tabbed list reads as it stands with spaces.
  const SongList tabbed = Parsed(savedList + Footer(30));
  EXPECT_EQ(tabbed.entries[1], (SongEntry{"Artist 1 ", "Song 1"}));
}

}  // namespace
}  // namespace tunevault
