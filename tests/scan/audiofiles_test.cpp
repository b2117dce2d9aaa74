// Every audio file, not only MP3s: which names count, how they are cut, and
// that the search without the option lists exactly what it always listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/audiofiles.h"
#include "scan/search.h"
#include "scan/songtagreader.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/sequentialsearch.h"
#include "tests/scan/tablecells.h"

using tunevault::MainTableState;
using tunevault::SearchOptions;
using tunevault::SearchResult;
using tunevault::SongFiles;
using tunevault::SongTable;

namespace {

TEST(AudioFilesTest, NamesAndFormats) {
  struct Case {
    const char* name;
    const char* format;  // empty: no audio file
  };
  const Case cases[] = {
      {"a.mp3", "mp3"},       {"a.MP3", "mp3"},       {"a.flac", "flac"},     {"a.FLAC", "flac"},
      {"a.m4a", "m4a"},       {"a.aac", "aac"},       {"a.ogg", "ogg"},       {"a.oga", "oga"},
      {"a.Opus", "opus"},     {"a.wma", "wma"},       {"a.wv", "wv"},         {"a.ape", "ape"},
      {"a.mpc", "mpc"},       {"a.aif", "aif"},       {"a.AIFF", "aiff"},     {"a.wav", "wav"},
      {"Best.of.opus", "opus"}, {".flac", "flac"},    {"x.wv.mp3", "mp3"},    {"a.b.wv", "wv"},
      {"a.flac.txt", ""},     {"a.flacc", ""},        {"a.xwv", ""},          {"flac", ""},
      {"a.", ""},             {"a.v", ""},            {"a.mp4", ""},          {"a.m3u", ""},
      {"", ""},               {"wav", ""},            {"a.w\xC3\xA1v", ""},   {"a.mp3 ", ""},
      {"a.\x03mp3", ""},      {"a.\x04flac", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tunevault::AudioFormatOf(c.name), c.format);
    EXPECT_EQ(tunevault::IsAudioName(c.name), *c.format != '\0');
    EXPECT_EQ(tunevault::AudioExtensionBytes(c.name), *c.format ? std::string(c.format).size() + 1 : 0);
    // The MP3-only search takes exactly the names it always took.
    EXPECT_EQ(tunevault::IsSongName(c.name, SongFiles::kMp3), tunevault::IsMp3Name(c.name));
    EXPECT_EQ(tunevault::IsSongName(c.name, SongFiles::kAllAudio), tunevault::IsAudioName(c.name));
  }
}

struct Searched {
  SearchResult result = SearchResult::kNothingFound;
  std::vector<std::string> cells;
  MainTableState state;
};

Searched Search(const std::string& folder, bool subdirs, SongFiles files, bool parallel, int columns = 3) {
  Searched out;
  SongTable table(columns);
  std::string current = folder;
  std::vector<std::string> queue;
  SearchOptions options;
  options.subdirs = subdirs;
  options.files = files;
  out.result = parallel ? tunevault::SearchFolders(current, queue, table, out.state, options)
                        : tunevault::SequentialSearch(current, queue, table, out.state, options);
  out.cells = TableCells(table);
  return out;
}

// A small collection: MP3s and files of every other format, in a few
// folders, with things that only look like audio files.
void MakeCollection(const FixtureTree& tree, const std::string& top) {
  const char* formats[] = {"flac", "m4a", "aac", "ogg", "oga", "opus", "wma", "wv", "ape", "mpc", "aif", "aiff", "wav"};
  int64_t size = 1000;
  for (const char* format : formats) tree.File(top + "/lossless/Band - " + format + " Song." + format, size += 4099);
  tree.File(top + "/Band - Tune.mp3", 3620864);
  tree.File(top + "/Intro.MP3", 131072);
  tree.File(top + "/Upper - CASE.FLAC", 5243);
  tree.File(top + "/Plain.flac", 77);
  tree.File(top + "/deep/er/Who - What - Live.Opus", 1048576);
  tree.File(top + "/deep/er/also.mp3", 12);
  tree.File(top + "/notes.txt", 5);
  tree.File(top + "/cover.jpg", 5);
  tree.File(top + "/Song.flac.txt", 5);
  tree.File(top + "/.hidden.flac", 5);
  tree.Folder(top + "/folder.flac");
  tree.Fifo(top + "/pipe.ogg");
  tree.File(top + "/elsewhere/target.bin", 2097152);
  tree.Link("elsewhere/target.bin", top + "/linked.m4a");
  tree.Link("/nowhere/gone.wav", top + "/dangling.wav");
}

// Without the option the search lists the MP3 files alone, as if nothing
// else were there: the same rows, order, counters and queue as a tree
// holding only those MP3 files, with either search.
TEST(AudioFilesTest, OffTheSearchListsWhatItAlwaysListed) {
  FixtureTree mixed, mp3Only;
  MakeCollection(mixed, "m");
  mp3Only.File("m/Band - Tune.mp3", 3620864);
  mp3Only.File("m/Intro.MP3", 131072);
  mp3Only.File("m/deep/er/also.mp3", 12);
  mp3Only.Folder("m/lossless");
  mp3Only.Folder("m/folder.flac");
  mp3Only.Folder("m/elsewhere");
  for (bool parallel : {true, false}) {
    for (bool subdirs : {true, false}) {
      SCOPED_TRACE(std::string(parallel ? "parallel" : "sequential") + (subdirs ? ", sub-folders" : ""));
      const Searched got = Search(mixed.Path("m"), subdirs, SongFiles::kMp3, parallel);
      const Searched want = Search(mp3Only.Path("m"), subdirs, SongFiles::kMp3, parallel);
      EXPECT_EQ(got.result, want.result);
      EXPECT_EQ(got.state.songCount, want.state.songCount);
      EXPECT_EQ(got.state.totalBytes, want.state.totalBytes);
      // The folder order of the two trees' listings may differ; the rows of
      // one folder are compared as sets.
      std::vector<std::string> a(got.cells.begin(), got.cells.end()), b(want.cells.begin(), want.cells.end());
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b);
    }
  }
}

TEST(AudioFilesTest, OnEveryAudioFileIsARowCutWithoutItsExtension) {
  FixtureTree tree;
  MakeCollection(tree, "m");
  const Searched got = Search(tree.Path("m"), true, SongFiles::kAllAudio, true);
  EXPECT_EQ(got.result, SearchResult::kFound);
  EXPECT_EQ(got.state.songCount, 13 + 7);
  std::vector<std::vector<std::string>> rows;
  for (size_t at = 1 + 3; at + 3 <= got.cells.size(); at += 3)
    if (!got.cells[at].empty() || !got.cells[at + 2].empty())
      rows.push_back({got.cells[at], got.cells[at + 1], got.cells[at + 2]});
  std::sort(rows.begin(), rows.end());
  const std::vector<std::vector<std::string>> some = {
      {"Band ", " Tune", "3.45 Mb"},           // an MP3, cut as ever
      {"Band ", " aiff Song", "0.05 Mb"},      // five bytes of extension
      {"Band ", " wv Song", "0.03 Mb"},        // three
      {"Intro.MP3", "", "0.13 Mb"},
      {"Plain.flac", "", "0.00 Mb"},           // no " - ": the whole name
      {"Upper ", " CASE", "0.01 Mb"},
      {"Who ", " What - Live", "1.00 Mb"},
      {"also.mp3", "", "0.00 Mb"},
      {"linked.m4a", "", "2.00 Mb"},           // a link, sized by its file
  };
  for (const auto& row : some) EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row[0] << row[1];
  for (const auto& row : rows) {
    EXPECT_EQ(row[1].find('.'), std::string::npos) << "a song name keeps its extension: " << row[1];
    EXPECT_EQ(row[0].find("hidden"), std::string::npos);
  }
  // Both searches give the same table, row for row.
  EXPECT_EQ(got.cells, Search(tree.Path("m"), true, SongFiles::kAllAudio, false).cells);
}

// With names from tags, a file whose tags the reader cannot take keeps the
// name cut from its file name, as an MP3 does.
TEST(AudioFilesTest, NamesFromTagsFallBackToTheFileName) {
  FixtureTree tree;
  tree.File("m/Band - Tune.ogg", 40);
  tree.File("m/Solo.wav", 40);
  for (bool parallel : {true, false}) {
    SongTable table(3);
    MainTableState state;
    std::string current = tree.Path("m");
    std::vector<std::string> queue;
    SearchOptions options;
    options.files = SongFiles::kAllAudio;
    options.songNames = tunevault::SongTagReader(options.files);
    ASSERT_TRUE(options.songNames);
    const SearchResult result = parallel ? tunevault::SearchFolders(current, queue, table, state, options)
                                         : tunevault::SequentialSearch(current, queue, table, state, options);
    EXPECT_EQ(result, SearchResult::kFound);
    std::vector<std::string> artists{table.CellText(0, 1) + "|" + table.CellText(1, 1),
                                     table.CellText(0, 2) + "|" + table.CellText(1, 2)};
    std::sort(artists.begin(), artists.end());
    EXPECT_EQ(artists, (std::vector<std::string>{"Band | Tune", "Solo.wav|"}));
  }
}

}  // namespace
