// The main list's optional columns: a file's properties kept in a cell and
// read back whole, each column's text, and the sort by a column.
#include "table/listcolumns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tunevault::AudioCodec;
using tunevault::AudioProperties;
using tunevault::ListColumn;

// The length is 1 h 2 min 3.456 s, which the length column shows as "1:02:03". The album holds a
// lone 0xE9 byte, not valid UTF-8, and ends in a space and a tab, so packing has to keep raw bytes
// and trim nothing.
AudioProperties Flac() {
  AudioProperties p;
  p.codec = AudioCodec::kFlac;
  p.lossless = true;
  p.bits = 24;
  p.sampleRate = 96000;
  p.bitrate = 2345;
  p.durationMs = 3723456;
  p.track = 12;
  p.album = "Live \xE9 \t";
  p.problem = "cut short: 1.0 of 2.0 s";
  return p;
}

// A cell cut after 20 bytes must give default properties, not the fields that happened to survive
// the cut.
TEST(ListColumns, APropertiesCellReadsBackWhole) {
  for (const AudioProperties& p : {Flac(), AudioProperties()}) {
    EXPECT_EQ(tunevault::UnpackProperties(tunevault::PackProperties(p)), p);
  }
  // An empty or damaged cell holds none.
  for (const std::string& cell : {std::string(), std::string("P"), std::string("x\x01"),
                                 tunevault::PackProperties(Flac()).substr(0, 20)})
    EXPECT_EQ(tunevault::UnpackProperties(cell), AudioProperties());
}

TEST(ListColumns, EachColumnsText) {
  AudioProperties mp3;
  mp3.codec = AudioCodec::kMp3;
  mp3.sampleRate = 44100;
  mp3.bitrate = 320;
  mp3.durationMs = 215499;
  struct Case {
    ListColumn column;
    AudioProperties properties;
    std::string text;
  };
  // Properties that are not set give an empty text rather than a zero, and without bits the format
  // shows the rate alone. 215499 ms is 3 min 35.499 s, hence "3:35". The path comes from the
  // argument, not from the properties.
  const Case cases[] = {
      {ListColumn::kFormat, Flac(), "FLAC 24/96 kHz"},  {ListColumn::kFormat, mp3, "MP3 44.1 kHz"},
      {ListColumn::kBitrate, mp3, "320 kbit/s"},        {ListColumn::kLength, mp3, "3:35"},
      {ListColumn::kLength, Flac(), "1:02:03"},         {ListColumn::kTrack, Flac(), "12"},
      {ListColumn::kAlbum, Flac(), "Live \xE9 \t"},     {ListColumn::kProblem, Flac(), "cut short: 1.0 of 2.0 s"},
      {ListColumn::kPath, mp3, "/music/a.mp3"},         {ListColumn::kFormat, AudioProperties(), ""},
      {ListColumn::kBitrate, AudioProperties(), ""},    {ListColumn::kTrack, mp3, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tunevault::ListColumnText(c.column, "/music/a.mp3", c.properties), c.text)
        << tunevault::ListColumnTitle(c.column);
}

TEST(ListColumns, SortsByAColumnTiesAsTheyStood) {
  tunevault::SongTable table(tunevault::kFilesColumns);
  // A rate of 0 stands for a row with no properties: its cell stays empty.
  const auto add = [&](int row, const char* artist, uint32_t kbps) {
    table.SetCellText(0, row, artist);
    AudioProperties p;
    if (kbps != 0) {
      p.codec = AudioCodec::kMp3;
      p.bitrate = kbps;
    }
    table.SetCellText(tunevault::kPropertiesColumn, row, kbps != 0 ? tunevault::PackProperties(p) : "");
  };
  add(1, "a", 256);
  add(2, "b", 0);
  add(3, "c", 128);
  add(4, "d", 256);
  // Row 0 is the header, rows 1 to 4 the entries and row 5 the spare row.
  table.SetRowCount(6);
  const auto artists = [&] {
    std::string order;
    for (int row = 1; row <= 4; ++row) order += table.CellText(0, row);
    return order;
  };
  // The row without a bitrate comes first, then 128, then the two rows of 256 with "a" still ahead
  // of "d".
  tunevault::SortByListColumn(table, 4, ListColumn::kBitrate, false);
  EXPECT_EQ(artists(), "bcad");
  // This sorts the order "bcad" left by the call before. Ties keep their order in this direction
  // too: merely reversing the rows would give "dacb".
  tunevault::SortByListColumn(table, 4, ListColumn::kBitrate, true);
  EXPECT_EQ(artists(), "adcb");
  // The optional columns' sort keys, through the designed sort.
  EXPECT_EQ(tunevault::ListColumnOfKey(tunevault::ListColumnKey(ListColumn::kPath)), ListColumn::kPath);
  // 2 is the size column's own number, so it must not be taken for an optional column's key.
  EXPECT_FALSE(tunevault::ListColumnOfKey(2));
}

}  // namespace
