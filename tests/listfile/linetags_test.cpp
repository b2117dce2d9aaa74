// Lines that carry tags of their own lists: found in one column, each
// entry's taken off its song, and the same read from bytes and from a file,
// whole or as it comes; lists without such tags read as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "listfile/linetags.h"
#include "listfile/songlist.h"
#include "tests/filebytes.h"

namespace tunevault {
namespace {

using Entries = std::vector<SongEntry>;

const std::string kFooter =
    "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n"
    "**        example.org        **\r\n** Do not remove this info ! **\r\n**5\r\n";

TEST(LineTags, EachLineNamesItsList) {
  const std::string text =
      "Abba            SOS                Cd1\r\n"
      "Björk           Jóga               Cd1\r\n"
      "Queen           Bohemian Rhapsody  Disk 2\r\n"
      "Yes             Mix  Live          Cd1\r\n" +
      kFooter;
  const Entries expected{{"Abba ", "SOS"}, {"Björk ", "Jóga"}, {"Queen ", "Bohemian Rhapsody"}, {"Yes ", "Mix  Live"}};
  SongList bytes;
  ASSERT_TRUE(ParseSongList(text, bytes).ok());
  EXPECT_EQ(bytes.entries, expected);
  EXPECT_EQ(bytes.listNames, (std::vector<std::string>{"Cd1", "Disk 2"}));
  EXPECT_EQ(bytes.listOf, (std::vector<uint32_t>{0, 0, 1, 0}));
  EXPECT_EQ(bytes.width, 5);

  char path[] = "/tmp/tunevault-linetags-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  WriteWholeFile(path, text);
  SongList file;
  ASSERT_TRUE(ReadSongList(path, file).ok());
  unlink(path);
  EXPECT_EQ(file.entries, expected);
  EXPECT_EQ(file.listNames, bytes.listNames);
  EXPECT_EQ(file.listOf, bytes.listOf);
}

TEST(LineTags, ListsWithoutThemStayAsRead) {
  const std::vector<Entries> lists = {
      {{"Abba ", "SOS"}, {"Yes ", "Owner"}},                           // no tags
      {{"Abba ", "SOS  x"}, {"Yes ", "Owner  y"}},                     // not in one column
      {{"Abba ", "SOS  Cd1"}, {"Yes ", "Own  Cd1"}},                   // one text on every line
      {{"Abba ", "SOS  12345678901"}, {"Yes ", "Own  12345678902"}},   // longer than a tag
      {{"Abba ", "SOS"}},                                              // one entry
  };
  for (const Entries& entries : lists) {
    SongList list;
    list.entries = EntryList(entries);
    EXPECT_FALSE(SplitLineTags(list));
    EXPECT_TRUE(list.listNames.empty());
    EXPECT_EQ(list.entries.size(), entries.size());
    EXPECT_EQ(list.entries[0].song, entries[0].song);
  }
}

}  // namespace
}  // namespace tunevault
