// The main list's workflow: searches add below the rows there are and sort
// by the press's order, Clear list and Save List keep what they should, the
// table form and the compact form give the same rows and bytes, a failed
// search adds nothing, and a search or a save beside the caller gives what
// the same work within the call gives.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "mainlist/mainlist.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/gate.h"
#include "tests/scan/openfilelimit.h"
#include "tests/scan/tablecells.h"
#include "text/megabytetext.h"

using tunevault::ListOrder;
using tunevault::ListSearch;
using tunevault::MainList;
using tunevault::SearchResult;

namespace {

// Each row as "artist|song|size text", whichever form the list keeps.
std::vector<std::string> RowsOf(const MainList& list) {
  std::vector<std::string> rows;
  for (int row = 1; row <= list.SongCount(); ++row) {
    if (list.Rows().size() > 0) {
      const size_t at = static_cast<size_t>(row - 1);
      rows.push_back(std::string(list.Rows().Artist(at)) + "|" + std::string(list.Rows().Song(at)) + "|" +
                     tunevault::MegabyteText(list.Rows().Bytes(at)));
    } else {
      rows.push_back(list.Table().CellText(0, row) + "|" + list.Table().CellText(1, row) + "|" +
                     list.Table().CellText(2, row));
    }
  }
  return rows;
}

class MainListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("music/a/Cora - Paper Moon.mp3", 5000000);
    tree.File("music/a/abba - SOS.mp3", 131072);
    tree.File("music/a/b/Blue - Salt.mp3", 3620864);
    tree.File("music/a/b/Abba - Waterloo.MP3", 1048576);
    tree.File("music/a/b/Intro.mp3", 5243);
    tree.File("music/Zed - Last.mp3", 4718592);
    tree.File("music/blue - Salt.mp3", 3620864);
    tree.File("other/Mika - Summer.mp3", 7340032);
    tree.File("other/Abba - SOS.mp3", 3145728);
    tree.Folder("empty/sub");
  }

  static ListSearch Press(bool subdirs, ListOrder order = {}) {
    ListSearch how;
    how.subdirs = subdirs;
    how.order = order;
    return how;
  }

  // Starts a search beside the caller and takes its outcome at its end.
  static SearchResult Beside(MainList& list, const std::string& folder, const ListSearch& how,
                             tunevault::RowFilter* find = nullptr, const std::string& findText = {}) {
    std::promise<void> ready;
    list.StartSearch(folder, how, findText, [&ready] { ready.set_value(); });
    if (ready.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
      return SearchResult::kStopped;
    return list.EndSearch(find);
  }

  FixtureTree tree;
};

TEST_F(MainListTest, StartsWithTheHeaderAndNoRows) {
  const MainList list;
  EXPECT_EQ(TableCells(list.Cells()),
            (std::vector<std::string>{"2", "Artist/Group", "Songname", "Size", "", "", "", "", "", ""}));
  EXPECT_EQ(list.SongCount(), 0);
  EXPECT_EQ(list.TotalBytes(), 0);
  EXPECT_EQ(list.ArtistWidth(), 0);
  EXPECT_FALSE(list.State().foundAny);
  EXPECT_EQ(list.CurrentFolder(), "");
}

// Each search adds below the rows there are, then the whole list is sorted
// by the press's order; a search that lists nothing changes neither rows
// nor counters, but the current folder gains its '/'.
TEST_F(MainListTest, SearchesAddBelowAndSortTheWholeList) {
  MainList list;
  EXPECT_EQ(list.Search(tree.Path("other"), Press(false)), SearchResult::kFound);
  EXPECT_EQ(RowsOf(list), (std::vector<std::string>{"Abba | SOS|3.00 Mb", "Mika | Summer|7.00 Mb"}));
  EXPECT_EQ(list.Search(tree.Path("music"), Press(true, {2, true})), SearchResult::kFound);
  EXPECT_EQ(list.SongCount(), 9);
  EXPECT_EQ(list.TotalBytes(), 7340032 + 3145728 + 5000000 + 131072 + 3620864 + 1048576 + 5243 + 4718592 + 3620864);
  EXPECT_FALSE(list.State().foundAny);
  EXPECT_EQ(list.CurrentFolder(), tree.Path("music/"));
  std::vector<std::string> rows = RowsOf(list);
  EXPECT_EQ(rows.front(), "Mika | Summer|7.00 Mb");
  EXPECT_EQ(rows.back(), "Intro.mp3||0.01 Mb");
  EXPECT_EQ(list.Table().RowCount(), 11);

  EXPECT_EQ(list.Search(tree.Path("empty"), Press(true, {0, false})), SearchResult::kNothingFound);
  EXPECT_EQ(RowsOf(list), rows);  // not sorted again
  EXPECT_EQ(list.SongCount(), 9);
  EXPECT_EQ(list.CurrentFolder(), tree.Path("empty/"));

  list.Sort({0, false});
  rows = RowsOf(list);
  EXPECT_EQ(rows.front(), "abba | SOS|0.13 Mb");  // a tie, in the order the exchange sort leaves
  list.Sort({-1, false});  // no key: nothing moves
  EXPECT_EQ(RowsOf(list), rows);
}

// The table form, the compact form and the compact form with files keep the
// same rows in the same order and save the same bytes, with and without a
// tag, whatever the order.
TEST_F(MainListTest, EveryFormGivesTheSameRowsAndBytes) {
  for (const ListOrder order : {ListOrder{0, false}, ListOrder{1, true}, ListOrder{2, false}, ListOrder{-1, false}}) {
    SCOPED_TRACE(order.column);
    std::vector<std::string> rows, bytes;
    for (const MainList::RowForm form :
         {MainList::RowForm::kTable, MainList::RowForm::kCompact, MainList::RowForm::kCompactWithFiles}) {
      MainList list(form);
      ASSERT_EQ(list.Search(tree.Path("music"), Press(true, order)), SearchResult::kFound);
      ASSERT_EQ(list.Search(tree.Path("other"), Press(false, order)), SearchResult::kFound);
      EXPECT_EQ(list.Rows().HasFiles(), form == MainList::RowForm::kCompactWithFiles);
      rows.push_back(testing::PrintToString(RowsOf(list)));
      const std::string path = tree.Path("list.txt");
      ASSERT_TRUE(list.Save(path, order.inverted ? "Disk 1" : "").ok());
      EXPECT_EQ(list.ArtistWidth(), 9);  // "Intro.mp3"
      bytes.push_back(ReadWholeFile(path));
    }
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(rows[2], rows[0]);
    EXPECT_EQ(bytes[1], bytes[0]);
    EXPECT_EQ(bytes[2], bytes[0]);
  }
}

// Clear list empties the rows and the counts; the artist width of the last
// save and the current folder stay. A save that fails keeps the width.
TEST_F(MainListTest, ClearAndSaveKeepWhatTheyShould) {
  for (const MainList::RowForm form : {MainList::RowForm::kTable, MainList::RowForm::kCompact}) {
    MainList list(form);
    ASSERT_EQ(list.Search(tree.Path("other"), Press(false)), SearchResult::kFound);
    ASSERT_TRUE(list.Save(tree.Path("saved.txt"), "").ok());
    EXPECT_EQ(list.ArtistWidth(), 5);
    list.Add("A much longer artist ", " Song", 1);
    EXPECT_FALSE(list.Save(tree.Path("empty"), "").ok());  // a folder is refused
    EXPECT_EQ(list.ArtistWidth(), 5);
    list.Clear();
    EXPECT_EQ(list.SongCount(), 0);
    EXPECT_EQ(list.TotalBytes(), 0);
    EXPECT_EQ(list.ArtistWidth(), 5);
    EXPECT_EQ(list.CurrentFolder(), tree.Path("other/"));
    EXPECT_EQ(RowsOf(list), std::vector<std::string>{});
    if (form == MainList::RowForm::kTable) {
      EXPECT_EQ(TableCells(list.Cells()),
                (std::vector<std::string>{"2", "Artist/Group", "Songname", "Size", "", "", "", "", "", ""}));
      for (int row = 1; row <= 4; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(list.Table().CellText(col, row), "");
    }
    // The next search puts its first file in row 1.
    ASSERT_EQ(list.Search(tree.Path("other"), Press(false)), SearchResult::kFound);
    EXPECT_EQ(RowsOf(list), (std::vector<std::string>{"Abba | SOS|3.00 Mb", "Mika | Summer|7.00 Mb"}));
  }
}

// Add counts a row as a search counts a file, below the others, unsorted,
// and leaves the found-any flag down.
TEST_F(MainListTest, AddPutsOneRowBelowUnsorted) {
  MainList list;
  list.Add("Zed ", " Last", 1048576);
  list.Add("Abba ", " SOS", 5243);
  EXPECT_EQ(RowsOf(list), (std::vector<std::string>{"Zed | Last|1.00 Mb", "Abba | SOS|0.01 Mb"}));
  EXPECT_EQ(list.SongCount(), 2);
  EXPECT_EQ(list.TotalBytes(), 1048576 + 5243);
  EXPECT_EQ(list.Table().RowCount(), 4);
  EXPECT_FALSE(list.State().foundAny);
}

// A search that runs out of descriptors fails, says why, and leaves the
// rows and counters of the searches before it; run in a child, whose limit
// is its own.
TEST_F(MainListTest, AFailedSearchAddsNothing) {
  if (kSanitizersNeedDescriptors) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  for (const MainList::RowForm form : {MainList::RowForm::kTable, MainList::RowForm::kCompact}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      MainList list(form);
      if (list.Search(tree.Path("other"), Press(false)) != SearchResult::kFound) ::_exit(2);
      const std::vector<std::string> before = RowsOf(list);
      struct rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = LimitLeaving(0);
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
      const bool failed = list.Search(tree.Path("music"), Press(true)) == SearchResult::kFailed &&
                          list.Failure().error == EMFILE && list.Failure().folder.starts_with(tree.Path("music"));
      const bool asBefore = RowsOf(list) == before && list.SongCount() == 2 &&
                            list.TotalBytes() == 7340032 + 3145728 && list.CurrentFolder() == tree.Path("other/") &&
                            (form != MainList::RowForm::kTable || list.Table().RowCount() == 4) &&
                            list.Table().CellText(0, 3).empty();
      ::_exit(failed && asBefore ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// A search beside the caller leaves, row for row, what the same search
// within the call leaves, also onto a list of many rows that tie with the
// new ones and differ only in case; the find's filter comes prepared.
TEST_F(MainListTest, ASearchBesideGivesWhatTheSearchGives) {
  const char* const artists[] = {"Abba ", "abba ", "Blue ", "BLUE ", "Cora ", "Zed ", ""};
  const char* const songs[] = {" SOS", " sos", " Salt", " Paper Moon", "", " Last"};
  for (const ListOrder order : {ListOrder{0, false}, ListOrder{0, true}, ListOrder{1, false}, ListOrder{2, true}}) {
    SCOPED_TRACE(order.column);
    MainList beside, within;
    for (MainList* list : {&beside, &within}) {
      for (int row = 0; row < 30000; ++row)
        list->Add(artists[row % 7] + std::string(row % 5 == 0 ? "" : std::to_string(row % 3)), songs[row % 6],
                  static_cast<int64_t>(row % 41) * 131072);
      list->Sort(order);
    }
    ASSERT_EQ(within.Search(tree.Path("music"), Press(true, order)), SearchResult::kFound);
    tunevault::RowFilter find;
    ASSERT_EQ(Beside(beside, tree.Path("music"), Press(true, order), &find, "salt"), SearchResult::kFound);
    EXPECT_FALSE(beside.Searching());
    EXPECT_EQ(TableCells(beside.Table()), TableCells(within.Table()));
    EXPECT_EQ(beside.SongCount(), within.SongCount());
    EXPECT_EQ(beside.TotalBytes(), within.TotalBytes());
    EXPECT_EQ(beside.CurrentFolder(), within.CurrentFolder());
    EXPECT_FALSE(beside.State().foundAny);
    ASSERT_TRUE(find.Prepared());
    tunevault::RowFilter fresh;
    fresh.Prepare(within.Cells());
    EXPECT_EQ(find.Find("salt"), fresh.Find("salt"));
  }
  MainList empty;
  EXPECT_EQ(Beside(empty, tree.Path("empty"), Press(true)), SearchResult::kNothingFound);
  EXPECT_EQ(empty.SongCount(), 0);
  EXPECT_EQ(empty.CurrentFolder(), tree.Path("empty/"));
}

// Stopped, a search beside the caller hands over nothing: the list stays as
// it was, also once the stopped search has wound down.
TEST_F(MainListTest, AStoppedSearchLeavesTheListAsItWas) {
  MainList list;
  ASSERT_EQ(list.Search(tree.Path("other"), Press(false)), SearchResult::kFound);
  const std::vector<std::string> before = TableCells(list.Table());
  auto gate = std::make_shared<Gate>();
  ListSearch how = Press(true);
  how.progress = Gate::Hook(gate);
  list.StartSearch(tree.Path("music"), how, {}, [] {});
  ASSERT_TRUE(gate->WaitReached());
  EXPECT_TRUE(list.Searching());
  EXPECT_FALSE(list.SearchReady());
  EXPECT_EQ(list.EndSearch(), SearchResult::kStopped);  // nothing ready yet: it goes on
  EXPECT_TRUE(list.Searching());
  EXPECT_EQ(list.SearchNow().songCount, 4);  // the two rows before and a's two
  list.StopSearch();
  EXPECT_FALSE(list.Searching());
  gate->Open();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(TableCells(list.Table()), before);
  EXPECT_EQ(list.SongCount(), 2);
  EXPECT_EQ(list.CurrentFolder(), tree.Path("other/"));
}

// A save beside the caller writes what Save writes and keeps the width; a
// failed one says why and keeps the width from before.
TEST_F(MainListTest, ASaveBesideWritesWhatSaveWrites) {
  MainList list;
  ASSERT_EQ(list.Search(tree.Path("music"), Press(true)), SearchResult::kFound);
  ASSERT_TRUE(list.Save(tree.Path("within.txt"), "Disk 1").ok());
  MainList other;
  ASSERT_EQ(other.Search(tree.Path("music"), Press(true)), SearchResult::kFound);
  std::promise<void> written;
  other.StartSave(tree.Path("beside.txt"), "Disk 1", [&written] { written.set_value(); });
  EXPECT_TRUE(other.Saving());
  ASSERT_EQ(written.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(other.SaveReady());
  EXPECT_TRUE(other.EndSave().ok());
  EXPECT_FALSE(other.Saving());
  EXPECT_EQ(other.ArtistWidth(), list.ArtistWidth());
  EXPECT_EQ(ReadWholeFile(tree.Path("beside.txt")), ReadWholeFile(tree.Path("within.txt")));

  other.StartSave(tree.Path("empty"), "", [] {});
  EXPECT_FALSE(other.EndSave().ok());  // waits for it
  EXPECT_EQ(other.ArtistWidth(), list.ArtistWidth());
}

}  // namespace
