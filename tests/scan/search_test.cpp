// The search over small trees: which files become rows, in which order, and
// how the counters and the folder queue follow.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "scan/collectsubfolders.h"
#include "scan/search.h"
#include "table/sortsongs.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/sequentialsearch.h"

using tunevault::MainTableState;
using tunevault::SearchFolders;
using tunevault::SongTable;

namespace {

// Runs folder searches over small trees built on disk and compares the table rows, counters and
// folder queue they leave. A test lays out files through the fixture's tree, starts a search, then
// reads the cells back as Row values. Directory listing order is not fixed, so rows are sorted
// before comparing, or the expected order is taken from the folder queue itself. Table, state,
// queue and current folder are shared by successive searches in one test, so rows and totals add
// up. Tests that change the tree in mid-search use SequentialSearch, whose progress callback runs
// between folders.
struct Row {
  std::string artist, song, size;
  bool operator<(const Row& o) const { return std::tie(artist, song, size) < std::tie(o.artist, o.song, o.size); }
  bool operator==(const Row& o) const = default;
};

// GoogleTest builds a new fixture for each test, so counters and rows start fresh there, but carry
// over between searches inside one test.
class SearchTest : public ::testing::Test {
 protected:
  // The folder goes into a member because the search rewrites its argument, adding the trailing
  // separator that tests then see in `current`.
  bool Search(std::string folder, bool subdirs) {
    current = std::move(folder);
    return SearchFolders(current, subdirs, queue, table, state);
  }
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    // Row 0 is the header, so songs occupy rows 1 to songCount and the spare row below them is
    // left out.
    for (int r = 1; r <= state.songCount; ++r)
      rows.push_back({table.CellText(0, r), table.CellText(1, r), table.CellText(2, r)});
    return rows;
  }
  std::vector<Row> SortedRows() const {
    auto rows = Rows();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<std::string> Artists() const {
    std::vector<std::string> artists;
    for (const Row& row : Rows()) artists.push_back(row.artist);
    return artists;
  }

  FixtureTree tree;
  std::string current;
  std::vector<std::string> queue;
  SongTable table{3};
  MainTableState state;
};

TEST_F(SearchTest, EachMp3FileBecomesARow) {
  const std::string dir = tree.Folder("music");
  tree.File("music/Band - Tune.mp3", 3620864);
  tree.File("music/Intro.MP3", 131072);
  tree.File("music/notes.txt", 100);
  tree.File("music/song.mp3.bak", 100);

  EXPECT_TRUE(Search(dir, false));
  EXPECT_EQ(state.songCount, 2);
  EXPECT_EQ(state.totalBytes, 3620864 + 131072);
  // Header, two songs and the spare row: 2 + 2 = 4.
  EXPECT_EQ(table.RowCount(), 4);
  // 3620864 / 1048576 = 3.453 shows as 3.45, and 131072 is exactly 0.125, which rounds up to 0.13.
  // A name without " - " stays whole in the first column, extension included.
  EXPECT_EQ(SortedRows(), (std::vector<Row>{{"Band ", " Tune", "3.45 Mb"}, {"Intro.MP3", "", "0.13 Mb"}}));
  // The flag is reset before the search returns; the return value carries the answer instead.
  EXPECT_FALSE(state.foundAny);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(current, dir);
  // The spare row stays empty.
  for (int col = 0; col < 3; ++col) EXPECT_EQ(table.CellText(col, 3), "");
}

TEST_F(SearchTest, OnlyVisiblePlainFilesAndLinksToThemAreListed) {
  const std::string dir = tree.Folder("music");
  tree.File("music/real.mp3", 1048576);
  tree.File("music/.hidden.mp3", 1);
  tree.Mode("music/real.mp3", 0444);  // read-only files are listed
  tree.File("elsewhere/target.bin", 2097152);
  tree.Link("../elsewhere/target.bin", "music/linked.mp3");  // sized by its target
  tree.Link("/nowhere/gone.mp3", "music/dangling.mp3");
  // The name ends in .mp3 but the link leads to a folder, so the type of the target decides, not
  // the name.
  tree.Link("../elsewhere", "music/folderlink.mp3");
  tree.Fifo("music/pipe.mp3");
  tree.Folder("music/folder.mp3");
  tree.File("music/folder.mp3/inside.mp3", 5);

  EXPECT_TRUE(Search(dir, false));
  EXPECT_EQ(SortedRows(), (std::vector<Row>{{"linked.mp3", "", "2.00 Mb"}, {"real.mp3", "", "1.00 Mb"}}));
}

TEST_F(SearchTest, FilesOfSeveralGigabytesAreSizedRight) {
  const std::string dir = tree.Folder("big");
  tree.File("big/Huge - Live.mp3", int64_t{5} * 1024 * 1024 * 1024 + 131072);  // sparse
  // 2^31 is one more than a signed 32-bit integer can hold, so a size kept in 32 bits would go
  // wrong here.
  tree.File("big/Edge - Case.mp3", int64_t{2147483648});

  EXPECT_TRUE(Search(dir, false));
  EXPECT_EQ(state.totalBytes, int64_t{7} * 1024 * 1024 * 1024 + 131072);
  EXPECT_EQ(SortedRows(), (std::vector<Row>{{"Edge ", " Case", "2048.00 Mb"}, {"Huge ", " Live", "5120.13 Mb"}}));
}

TEST_F(SearchTest, SubdirsListsEveryFolderOnceInQueueOrder) {
  const std::string dir = tree.Folder("music");
  tree.File("music/top.mp3");
  tree.File("music/rock/r1.mp3");
  tree.File("music/rock/70s/r2.mp3");
  tree.File("music/Vol. 2/v.mp3");
  tree.File("music/R.E.M./deeper/rem.mp3");
  tree.File("music/.hidden/h.mp3");
  tree.Link("rock", "music/rocklink");
  // A link back to its own folder: following it would never end, and following rocklink would list
  // r1.mp3 twice.
  tree.Link(".", "music/rock/loop");

  std::vector<std::string> expectedQueue;
  // The expected order comes from a separate walk of the same unchanged tree, since the file
  // system decides which sibling is listed first.
  tunevault::CollectSubfolders(dir, expectedQueue);
  EXPECT_TRUE(Search(dir, true));
  EXPECT_TRUE(queue.empty());

  // The rows come folder by folder in the queue's order, the start folder's last.
  std::vector<std::string> expected;
  for (const std::string& folder : expectedQueue) {
    for (const char* name : {"top.mp3", "r1.mp3", "r2.mp3", "v.mp3", "rem.mp3"}) {
      // Queue entries end in a separator, so the name can be appended directly. No folder holds
      // two of these names, so the order of the inner list cannot affect the result.
      if (::access((folder + name).c_str(), F_OK) == 0) expected.push_back(name);
    }
  }
  EXPECT_EQ(Artists(), expected);
  // Checks the expectation itself: a missed folder would give fewer than five names, and a
  // followed link to rock would give more.
  EXPECT_EQ(expected.size(), 5u);
  EXPECT_EQ(expected.back(), "top.mp3");
}

TEST_F(SearchTest, WithoutSubdirsSubfoldersAreNotListed) {
  const std::string dir = tree.Folder("music");
  tree.File("music/top.mp3");
  tree.File("music/rock/r1.mp3");
  EXPECT_TRUE(Search(tree.Path("music"), false));  // the separator is added
  EXPECT_EQ(current, dir);
  EXPECT_EQ(Artists(), std::vector<std::string>{"top.mp3"});
}

TEST_F(SearchTest, SuccessiveSearchesAddUp) {
  tree.File("a/1.mp3", 5243);
  tree.File("a/2.mp3", 5243);
  tree.File("a/3.mp3", 1048576);
  tree.File("b/4.mp3", 1);
  tree.File("b/5.mp3", 2);

  EXPECT_TRUE(Search(tree.Path("a"), false));
  EXPECT_EQ(state.songCount, 3);
  EXPECT_TRUE(Search(tree.Path("b"), false));
  EXPECT_EQ(state.songCount, 5);
  EXPECT_EQ(table.RowCount(), 7);
  EXPECT_EQ(state.totalBytes, 5243 + 5243 + 1048576 + 1 + 2);
  // The second search's rows come below the first's.
  auto artists = Artists();
  // Each search's part is sorted on its own; sorting all five together would hide rows of the
  // second search placed among the first's.
  std::sort(artists.begin(), artists.begin() + 3);
  std::sort(artists.begin() + 3, artists.end());
  EXPECT_EQ(artists, (std::vector<std::string>{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"}));
}

TEST_F(SearchTest, ASearchThatFindsNothingChangesNothing) {
  tree.File("a/1.mp3", 10);
  tree.File("empty/readme.txt", 10);
  ASSERT_TRUE(Search(tree.Path("a"), false));
  const auto before = Rows();

  EXPECT_FALSE(Search(tree.Path("empty"), true));
  EXPECT_FALSE(Search(tree.Path("missing"), true));
  // An empty name must stay empty: adding a separator would turn it into the root folder.
  EXPECT_FALSE(Search("", true));  // no folder named yet
  EXPECT_EQ(current, "");
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(state.songCount, 1);
  EXPECT_EQ(state.totalBytes, 10);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_TRUE(queue.empty());
}

TEST_F(SearchTest, UnreadablePlacesAreSkippedAndTheSearchGoesOn) {
  // Root bypasses permission bits, so mode 0000 would not make the folder unreadable.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  tree.File("music/locked/l.mp3", 1);
  tree.File("music/open/o.mp3", 2);
  tree.File("music/m.mp3", 3);
  tree.Mode("music/locked", 0000);
  EXPECT_TRUE(Search(tree.Path("music"), true));
  auto artists = Artists();
  std::sort(artists.begin(), artists.end());
  EXPECT_EQ(artists, (std::vector<std::string>{"m.mp3", "o.mp3"}));
}

TEST_F(SearchTest, AFolderThatVanishesDuringTheWalkIsSkipped) {
  tree.File("m/a/1.mp3", 1);
  tree.File("m/a/deep/2.mp3", 2);
  tree.File("m/b/3.mp3", 3);
  tree.File("m/b/deep/4.mp3", 4);
  tree.File("m/5.mp3", 5);
  current = tree.Path("m");
  // Once the first sub-folder is read, the other one goes away, with the
  // folder below it that is not queued yet. Only the folder-by-folder search
  // reads nothing ahead of its progress; the parallel one is held against it
  // with folders that vanish in tests/scan/parallelsearch_test.cpp.
  std::string gone;
  tunevault::SearchOptions options;
  options.subdirs = true;
  options.progress = [&](const tunevault::SearchProgress&) {
    // Progress comes after every folder, but only the first call may remove anything.
    if (!gone.empty()) return;
    // The first report follows the reading of queue[0], so the other sibling is still waiting.
    // Which one that is depends on listing order. `current` already ends in a separator, because
    // the search added it before reading.
    gone = queue[0] == current + "a/" ? current + "b/" : current + "a/";
    std::filesystem::remove_all(gone);
  };
  EXPECT_EQ(tunevault::SequentialSearch(current, queue, table, state, options), tunevault::SearchResult::kFound);
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(state.songCount, 3);  // the first sub-folder's two files and the start folder's
  // The start folder is read first, to find its sub-folders, but its rows are held back until the
  // queue is done.
  EXPECT_EQ(Artists().back(), "5.mp3");
}

TEST_F(SearchTest, NamesAreKeptAsBytes) {
  const std::string name = "Caf\xE9 - Tu\nne.mp3";  // Latin-1 and a newline
  tree.File("music/" + name, 7);
  EXPECT_TRUE(Search(tree.Path("music"), false));
  EXPECT_EQ(SortedRows(), (std::vector<Row>{{"Caf\xE9 ", " Tu\nne", "0.00 Mb"}}));
}

TEST_F(SearchTest, ProgressFollowsEveryFolder) {
  tree.File("m/a/1.mp3", 1);
  tree.File("m/b/2.mp3", 2);
  tree.File("m/3.mp3", 3);
  current = tree.Path("m");
  std::vector<tunevault::SearchProgress> seen;
  EXPECT_TRUE(SearchFolders(current, true, queue, table, state,
                            [&](const tunevault::SearchProgress& p) { seen.push_back(p); }));
  ASSERT_FALSE(seen.empty());
  // The last report has listed and known equal: m, a and b make 3, with 1 + 2 + 3 = 6 bytes.
  EXPECT_EQ(seen.back().foldersListed, 3u);
  EXPECT_EQ(seen.back().foldersKnown, 3u);
  EXPECT_EQ(seen.back().songCount, 3);
  EXPECT_EQ(seen.back().totalBytes, 6);
}

TEST_F(SearchTest, StopEndsTheSearchAndSaysSo) {
  for (const char* name : {"m/a/1.mp3", "m/b/2.mp3", "m/c/3.mp3", "m/4.mp3"}) tree.File(name, 1);
  current = tree.Path("m");
  std::atomic<bool> stop{false};
  tunevault::SearchOptions options;
  options.subdirs = true;
  options.stop = &stop;
  // The flag is raised from inside the search, at its first report, so the stop falls while the
  // search is running.
  options.progress = [&](const tunevault::SearchProgress&) { stop = true; };
  EXPECT_EQ(SearchFolders(current, queue, table, state, options), tunevault::SearchResult::kStopped);
  // Rows added before the stop may remain, so the test asks only for fewer than all four.
  EXPECT_LT(state.songCount, 4);
  EXPECT_TRUE(queue.empty());
  // A stopped search also leaves the queue empty and the flag down, as a finished one does.
  EXPECT_FALSE(state.foundAny);
}

TEST_F(SearchTest, OptionsGivePathsNamesFromTheFileAndUnreadableFolders) {
  tree.File("m/a/Band - Tune.mp3", 1);
  tree.File("m/b/tagged.mp3", 2);
  tree.File("m/c/tagged.mp3", 3);
  current = tree.Path("m");
  // The fourth column receives each song's full path.
  SongTable withPaths{4};
  std::vector<tunevault::FolderError> errors;
  tunevault::SearchOptions options;
  options.subdirs = true;
  options.folderErrors = &errors;
  options.songNames = [](int, const char* name, std::string& artist, std::string& title, int64_t*,
                         tunevault::AudioProperties*) {
    // Returning false leaves the names to be split from the file name; true makes the search use
    // the two strings set here.
    if (!std::string_view(name).ends_with("tagged.mp3")) return false;
    artist = "Tag Band";
    title = "Tag Song";
    return true;
  };
  // Once the first sub-folder is read, the last one queued goes away (in the
  // folder-by-folder search, which reads nothing ahead of its progress).
  std::string gone;
  options.progress = [&](const tunevault::SearchProgress&) {
    // None of the three folders has sub-folders, so after the first is read the queue's last entry
    // is still unread. The assignment also marks the removal as done.
    if (gone.empty()) std::filesystem::remove_all(gone = queue.back());
  };
  EXPECT_EQ(tunevault::SequentialSearch(current, queue, withPaths, state, options), tunevault::SearchResult::kFound);
  ASSERT_EQ(state.songCount, 2);
  for (int row = 1; row <= 2; ++row) {
    const std::string& path = withPaths.CellText(3, row);
    EXPECT_TRUE(path.starts_with(current)) << path;
    EXPECT_FALSE(path.starts_with(gone)) << path;
    // Listing order decides which folder vanished, so the remaining rows are either one split name
    // and one tagged, or two tagged.
    if (path.ends_with("/Band - Tune.mp3")) {
      EXPECT_EQ(withPaths.CellText(0, row), "Band ");
    } else {
      // Names from the callback get the same spaces around the hyphen that a split file name
      // keeps.
      EXPECT_EQ(withPaths.CellText(0, row), "Tag Band ");
      EXPECT_EQ(withPaths.CellText(1, row), " Tag Song");
    }
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].folder, gone);
  // The vanished folder was still queued, so opening it fails with ENOENT; that is recorded and
  // the search still ends as found.
  EXPECT_EQ(errors[0].error, ENOENT);
}

TEST_F(SearchTest, PathAndSizeColumnsLeaveTheRowsAsTheyAreAndMoveWithTheSort) {
  tree.File("m/Zed - Big.mp3", 3000000);
  tree.File("m/sub/Abba - SOS.mp3", 5);
  tree.File("m/sub/Cher - Believe.mp3", 2500000000);
  ASSERT_TRUE(Search(tree.Path("m"), true));
  tunevault::SortSongRows(table, state.songCount, 2, false);

  current = tree.Path("m");
  SongTable wide{5};
  // A separate state starts the wide table's rows at 1 again; the queue can be reused because the
  // first search emptied it.
  MainTableState wideState;
  ASSERT_TRUE(SearchFolders(current, true, queue, wide, wideState));
  tunevault::SortSongRows(wide, wideState.songCount, 2, false);
  ASSERT_EQ(wideState.songCount, 3);
  // Smallest size first. The last size, 2500000000, does not fit a signed 32-bit integer.
  const std::string expected[][2] = {{"m/sub/Abba - SOS.mp3", "5"},
                                     {"m/Zed - Big.mp3", "3000000"},
                                     {"m/sub/Cher - Believe.mp3", "2500000000"}};
  for (int row = 1; row <= 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_EQ(wide.CellText(col, row), table.CellText(col, row));
    EXPECT_EQ(wide.CellText(3, row), tree.Path(expected[row - 1][0]));
    // The fifth column holds the exact byte count, while column 2 shows it rounded: 3000000 bytes
    // appear there as 2.86 Mb.
    EXPECT_EQ(wide.CellText(4, row), expected[row - 1][1]);
  }
}

}  // namespace
