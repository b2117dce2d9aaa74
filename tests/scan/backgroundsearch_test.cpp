// The search on a thread of its own: its outcome is the table a search into
// the caller's table and a sort would leave, the caller's table is untouched
// until the outcome is taken, and a stopped search hands over nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "scan/backgroundsearch.h"
#include "scan/search.h"
#include "table/rowfilter.h"
#include "table/sortsongs.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/gate.h"
#include "tests/scan/tablecells.h"

using tunevault::BackgroundSearch;
using tunevault::MainTableState;
using tunevault::SearchOptions;
using tunevault::SearchResult;
using tunevault::SongTable;

namespace {

// Runs a BackgroundSearch over a small tree of real files and compares what it hands over with
// what a direct SearchFolders and SortSongRows leave. A test typically fills the fixture's table
// first, starts the search on it, waits for the finished callback to fulfil a promise, and then
// calls Take, the step at which table, state and current may change. Tests that need a search in
// mid-run hold it inside its progress hook, with a Gate or a future. States are compared through
// this operator, artist width included.
bool operator==(const MainTableState& a, const MainTableState& b) {
  return a.songCount == b.songCount && a.totalBytes == b.totalBytes && a.foundAny == b.foundAny &&
         a.artistWidth == b.artistWidth;
}

class BackgroundSearchTest : public ::testing::Test {
 protected:
  // The tests count on these numbers: eight songs under music, two under other, and none under
  // empty, whose one sub-folder holds no file.
  void SetUp() override {
    // music's one sub-folder is read first, so a search held at its first
    // report has found a's two files.
    tree.File("music/a/Cora - Paper Moon.mp3", 5000000);
    tree.File("music/a/abba - SOS.mp3", 131072);
    tree.File("music/a/b/Blue - Salt.mp3", 3620864);
    tree.File("music/a/b/Abba - Waterloo.MP3", 1048576);
    tree.File("music/a/b/Intro.mp3", 5243);
    // Has the artist and song of the file in music/a but another size, so sorting by either name
    // meets a tie.
    tree.File("music/a/c/Cora - Paper Moon.mp3", 2);
    tree.File("music/Zed - Last.mp3", 4718592);
    tree.File("music/blue - Salt.mp3", 3620864);
    tree.File("other/Mika - Summer.mp3", 7340032);
    tree.File("other/Ottoline - Glass.mp3", 3145728);
    tree.Folder("empty/sub");
  }

  // Fills the caller's table as a finished search of `folder` leaves it.
  void SearchedBefore(const std::string& folder, int column, bool inverted) {
    // SearchFolders takes the folder by reference and may change it, hence the copy of the const
    // parameter.
    std::string start = folder;
    std::vector<std::string> queue;
    ASSERT_TRUE(tunevault::SearchFolders(start, true, queue, table, state));
    tunevault::SortSongRows(table, state.songCount, column, inverted);
  }

  // Runs a search to its end and takes its outcome.
  SearchResult RunToEnd(std::string folder, SearchOptions options, int column, bool inverted) {
    // Declared before the search because the callback refers to it: locals are destroyed in
    // reverse order, so the promise outlives the search object.
    std::promise<void> finished;
    BackgroundSearch search(table, state, std::move(folder), std::move(options), column, inverted,
                            [&finished] { finished.set_value(); });
    // A search that hangs comes back as kStopped, which no caller of this helper expects, so the
    // test fails after 30 seconds instead of blocking. ASSERT macros cannot be used here, as the
    // function returns a value.
    if (finished.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
      return SearchResult::kStopped;
    EXPECT_TRUE(search.Ready());
    return search.Take(table, state, current);
  }

  FixtureTree tree;
  SongTable table{3};
  MainTableState state;
  std::string current;
};

TEST_F(BackgroundSearchTest, GivesTheTableASearchIntoTheTableAndASortWouldLeave) {
  struct Case {
    bool earlierRows;
    int column;
    bool inverted;
  };
  // Covers each of the three columns, both directions, a table with and without earlier rows, and
  // -1, which names no column.
  for (const Case c : {Case{false, 0, false}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, false},
                       Case{true, 2, true}, Case{false, -1, false}}) {
    SCOPED_TRACE(testing::Message() << "earlier rows " << c.earlierRows << ", column " << c.column
                                    << ", inverted " << c.inverted);
    // Take leaves its rows in the fixture's table, so without a fresh table and state each case
    // would start from the rows of the one before.
    table = SongTable(3);
    state = {};
    state.artistWidth = 7;  // Save List's, kept
    if (c.earlierRows) SearchedBefore(tree.Path("other"), c.column, c.inverted);

    // The reference: the search into (a copy of) the table, then the sort.
    SongTable expected = table;
    // Copied before the background search runs, so both searches start from the same earlier rows
    // and counters.
    MainTableState expectedState = state;
    std::string expectedFolder = tree.Path("music");
    std::vector<std::string> queue;
    ASSERT_TRUE(tunevault::SearchFolders(expectedFolder, true, queue, expected, expectedState));
    // The count takes in the earlier rows: with two from other and eight from music, all ten are
    // sorted together, not the new eight alone.
    tunevault::SortSongRows(expected, expectedState.songCount, c.column, c.inverted);

    SearchOptions options;
    options.subdirs = true;
    current = "unchanged until taken";
    ASSERT_EQ(RunToEnd(tree.Path("music"), options, c.column, c.inverted), SearchResult::kFound);
    EXPECT_EQ(TableCells(table), TableCells(expected));
    EXPECT_TRUE(state == expectedState);
    // The search was given music without a separator; the folder handed over ends with one.
    EXPECT_EQ(current, tree.Path("music/"));
  }
}

TEST_F(BackgroundSearchTest, GivenAFindTextHandsOverTheOutcomePreparedForIt) {
  SearchedBefore(tree.Path("other"), 0, false);
  SearchOptions options;
  options.subdirs = true;
  for (const std::string text : {"", "salt", "MOON", "nothing like it"}) {
    SCOPED_TRACE("find '" + text + "'");
    table = SongTable(3);
    state = {};
    SearchedBefore(tree.Path("other"), 0, false);
    std::promise<void> finished;
    BackgroundSearch search(table, state, tree.Path("music"), options, 0, false,
                            [&finished] { finished.set_value(); }, text);
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    tunevault::RowFilter find;
    ASSERT_EQ(search.Take(table, state, current, &find), SearchResult::kFound);
    if (text.empty()) {
      EXPECT_FALSE(find.Prepared());  // no find asked for, none made
      continue;
    }
    ASSERT_TRUE(find.Prepared());
    // The filter covers the whole table, the two earlier rows as well as the eight new ones.
    EXPECT_EQ(find.Entries(), state.songCount);
    // What a filter prepared over the taken table finds, for the same text
    // and for a text typed on or changed after the search began.
    for (const std::string& later : {text, text + "y", std::string("abba")}) {
      // For "salt" this asks for "salt", for "salty", which narrows it, and for "abba", which has
      // nothing to do with it. Each is asked of a new copy of the handed filter, so no answer can
      // depend on an earlier Find.
      tunevault::RowFilter fresh;
      fresh.Prepare(table);
      tunevault::RowFilter handed = find;
      EXPECT_EQ(handed.Find(later), fresh.Find(later)) << "later '" << later << "'";
    }
  }
}

// A find typed after the search began is the one its outcome is prepared
// for.
TEST_F(BackgroundSearchTest, AFindTextGivenLaterIsTheOneTheOutcomeIsPreparedFor) {
  SearchedBefore(tree.Path("other"), 0, false);
  SearchOptions options;
  options.subdirs = true;
  std::promise<void> typed;
  std::shared_future<void> typedNow = typed.get_future().share();
  // Holds the search at its first report until the text has been set; otherwise it could finish
  // before SetFindText is called. The future is shared because the lambda captures it by copy, and
  // later reports can wait on it again without blocking.
  options.progress = [typedNow](const tunevault::SearchProgress&) { typedNow.wait(); };
  std::promise<void> finished;
  BackgroundSearch search(table, state, tree.Path("music"), options, 0, false, [&finished] { finished.set_value(); });
  search.SetFindText("moon");
  typed.set_value();
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  tunevault::RowFilter find;
  ASSERT_EQ(search.Take(table, state, current, &find), SearchResult::kFound);
  ASSERT_TRUE(find.Prepared());
  tunevault::RowFilter fresh;
  fresh.Prepare(table);
  EXPECT_EQ(find.Find("moon"), fresh.Find("moon"));
}

TEST_F(BackgroundSearchTest, LeavesTheCallersTableAloneUntilTaken) {
  SearchedBefore(tree.Path("other"), 0, false);
  const std::vector<std::string> before = TableCells(table);
  const MainTableState stateBefore = state;
  std::promise<void> finished;
  SearchOptions options;
  options.subdirs = true;
  BackgroundSearch search(table, state, tree.Path("music"), options, 0, false, [&finished] { finished.set_value(); });
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(search.Ready());
  // The search has finished by now, yet its rows show only in Now, which already counts all ten,
  // and not in the caller's table.
  EXPECT_EQ(TableCells(table), before);
  EXPECT_TRUE(state == stateBefore);
  EXPECT_EQ(search.Now().songCount, 2 + 8);
  EXPECT_EQ(search.Take(table, state, current), SearchResult::kFound);
  EXPECT_FALSE(search.Ready());
  EXPECT_EQ(state.songCount, 10);
  // Taken once only.
  SongTable again(3);
  // A second Take reports kStopped and adds nothing: the new table keeps the two rows it was made
  // with.
  EXPECT_EQ(search.Take(again, state, current), SearchResult::kStopped);
  EXPECT_EQ(again.RowCount(), 2);
  EXPECT_TRUE(search.WaitUntilEnded(std::chrono::seconds(10)));
}

TEST_F(BackgroundSearchTest, ASearchThatFindsNothingOnlyEndsTheFolderWithASeparator) {
  SearchedBefore(tree.Path("other"), 0, false);
  const std::vector<std::string> before = TableCells(table);
  SearchOptions options;
  options.subdirs = true;
  EXPECT_EQ(RunToEnd(tree.Path("empty"), options, 0, false), SearchResult::kNothingFound);
  EXPECT_EQ(TableCells(table), before);
  EXPECT_EQ(state.songCount, 2);
  EXPECT_EQ(current, tree.Path("empty/"));

  // An empty folder names no folder.
  current = "kept";
  // No separator is added to an empty folder, since "/" alone would name the root of the file
  // system.
  EXPECT_EQ(RunToEnd("", options, 0, false), SearchResult::kNothingFound);
  EXPECT_EQ(current, "");
  EXPECT_EQ(TableCells(table), before);
}

TEST_F(BackgroundSearchTest, ProgressCountsOnFromTheCallersCounters) {
  SearchedBefore(tree.Path("other"), 0, false);
  const auto gate = std::make_shared<Gate>();
  SearchOptions options;
  options.subdirs = true;
  options.progress = Gate::Hook(gate);
  BackgroundSearch search(table, state, tree.Path("music"), options, 0, false, [] {});
  EXPECT_EQ(search.Now().songCount, 2);
  EXPECT_EQ(search.Now().folder, "");
  ASSERT_TRUE(gate->WaitReached());
  const BackgroundSearch::Progress now = search.Now();
  EXPECT_EQ(now.songCount, 2 + 2);
  // The two files of other make 10485760 bytes and the two found in music/a add 5131072, so
  // 15616832 in all.
  EXPECT_EQ(now.totalBytes, 7340032 + 3145728 + 5000000 + 131072);
  EXPECT_EQ(now.folder, tree.Path("music/a/"));
  // Lets the held search thread go on; until then it waits inside the progress hook.
  gate->Open();
}

TEST_F(BackgroundSearchTest, AStoppedSearchHandsOverNothingAndEnds) {
  SearchedBefore(tree.Path("other"), 0, false);
  const std::vector<std::string> before = TableCells(table);
  const MainTableState stateBefore = state;
  const auto gate = std::make_shared<Gate>();
  SearchOptions options;
  options.subdirs = true;
  options.progress = Gate::Hook(gate);
  // Read only after WaitUntilEnded has returned, so a call made while the thread winds down would
  // be counted too.
  int finishedCalls = 0;
  current = tree.Path("music");
  BackgroundSearch search(table, state, current, options, 0, false, [&finishedCalls] { ++finishedCalls; });
  ASSERT_TRUE(gate->WaitReached());
  search.Stop();
  // The gate is still closed, so the thread cannot have ended. Stop must therefore return without
  // waiting for it, or the test would never reach the line that opens the gate. The count is not
  // tied to one search, so it also needs the threads of earlier tests to be gone.
  EXPECT_EQ(BackgroundSearch::ThreadsRunning(), 1) << "the stopped thread still winds down";
  // The caller may change its table at once.
  table.SetCellText(0, 1, "changed");
  // Puts the old text back for the comparison below. TableCells gives one leading entry and then
  // three cells a row, so index 4 (1 + 3) is the first cell of row 1.
  table.SetCellText(0, 1, before[4]);
  gate->Open();
  EXPECT_TRUE(search.WaitUntilEnded(std::chrono::seconds(10)));
  EXPECT_EQ(BackgroundSearch::ThreadsRunning(), 0);
  EXPECT_FALSE(search.Ready());
  EXPECT_EQ(search.Take(table, state, current), SearchResult::kStopped);
  EXPECT_EQ(finishedCalls, 0);
  EXPECT_EQ(TableCells(table), before);
  EXPECT_TRUE(state == stateBefore);
  // Still without the separator that a search ending by itself would have added.
  EXPECT_EQ(current, tree.Path("music"));
}

TEST_F(BackgroundSearchTest, AnOutcomeNotTakenBeforeAStopIsDropped) {
  std::promise<void> finished;
  SearchOptions options;
  BackgroundSearch search(table, state, tree.Path("other"), options, 0, false, [&finished] { finished.set_value(); });
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Here the stop comes after the finished callback, when the outcome is complete and waiting; it
  // is dropped all the same, and the counters stay at zero.
  search.Stop();
  EXPECT_FALSE(search.Ready());
  EXPECT_EQ(search.Take(table, state, current), SearchResult::kStopped);
  EXPECT_EQ(state.songCount, 0);
  EXPECT_TRUE(search.WaitUntilEnded(std::chrono::seconds(10)));
}

}  // namespace
