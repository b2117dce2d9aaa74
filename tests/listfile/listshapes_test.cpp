// Lists in the shapes people send: each fixture in tests/listfile/shapes
// holds the same seven songs as songs.txt, a list as Save List writes it,
// and must open into entries that pair with all of that list's. The rest
// are the edges of telling the shapes apart, on bytes in memory.
#include <gtest/gtest.h>

#include <string>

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
    int32_t width;  // what the list's side holds for its saves
  };
  const Shape shapes[] = {
      {"utf8-bom.txt", 11},           // a UTF-8 byte-order mark
      {"utf16le.txt", 11},            // UTF-16, little endian, with its mark
      {"utf16be.txt", 10},            // UTF-16, big endian: a compare-window list
      {"tabs.txt", 11},               // runs of spaces turned into tabs
      {"nofooter-savelist.txt", 11},  // Save List's form, tagged, without the footer
      {"nofooter-compare.txt", 10},   // the compare window's form without the footer
      {"plain.txt", 0},               // "Artist - Song" lines
      {"plain-mp3.txt", 0},           // file names
      {"playlist.m3u", 0},            // #EXTM3U, paths and a file:// address
      {"playlist.m3u8", 0},           // Windows paths, no #EXTM3U
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.file);
    const SongList list = Read(shape.file);
    EXPECT_EQ(list.entries, songs.entries);
    EXPECT_EQ(list.width, shape.width);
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

  // Playlist lines that are not MP3 files are no entries; a plain line
  // keeps a " - " inside its song.
  EXPECT_EQ(Parsed("#EXTM3U\r\n#EXTINF:1,x\r\nradio.pls\r\nhttp://host/a%20-%20b.mp3\r\nfile:///c%0D%0A%1a%20-%20d.mp3\n")
                .entries,
            (std::vector<SongEntry>{{"a ", "b"}, {"c%0D%0A%1a ", "d"}}));
  EXPECT_EQ(Parsed("  Abba - SOS - Live  \n\nAbba - SOS.MP3\n").entries,
            (std::vector<SongEntry>{{"Abba ", "SOS - Live"}, {"Abba ", "SOS"}}));

  // Anything else gives the message for its last line, as before; so does a
  // list whose footer is there but damaged.
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"hello\nworld\n", "'rld' is not a valid integer value"},
      {"Abba - SOS\nNo hyphen here\n", "' hyphen here' is not a valid integer value"},
      {"/music/a.ogg\n", "'usic/a.ogg' is not a valid integer value"},
      {saved.substr(0, saved.size() - 3) + "x\r\n", "'x' is not a valid integer value"},
      {saved + "\r\n", "'' is not a valid integer value"},
      {"", "'' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SongList list;
    EXPECT_EQ(ParseSongList(c.text, list).message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace tunevault
