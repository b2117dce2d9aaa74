// The search that reads folders on several threads, held against the one that
// reads them one after another, on the same trees: the same queue, rows,
// order, counters and unreadable folders, whatever the number of threads.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scan/search.h"
#include "tags/songtags.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/sequentialsearch.h"

using tunevault::MainTableState;
using tunevault::SearchOptions;
using tunevault::SearchProgress;
using tunevault::SearchResult;
using tunevault::SongNamesFn;
using tunevault::SongTable;

namespace {

// Everything a run of searches leaves, with the tree's own folder written as
// "ROOT/" so that runs over trees made twice compare.
struct Outcome {
  std::vector<SearchResult> results;
  std::vector<std::string> currents;
  std::vector<std::vector<std::string>> queues;  // each search's queue, as its last progress call saw it
  std::vector<std::vector<size_t>> lastProgress;  // listed, known, song count, total
  std::vector<std::string> lastFolders;
  std::vector<std::vector<std::string>> rows;  // all four columns, rows 1 to RowCount - 1
  int rowCount = 0;
  int32_t songCount = 0;
  int64_t totalBytes = 0;
  bool foundAny = false;
  std::vector<std::string> errors;  // folder and errno
  bool queueLeftEmpty = true;
  int descriptorsLeft = 0;  // open by the search after it ended
};

size_t OpenDescriptors() {
  size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

struct Search {
  std::string folder;
  bool subdirs = true;
};

struct Run {
  bool parallel = true;
  int threads = 0;
  SongNamesFn songNames;
};

Outcome Searches(const std::string& root, const std::vector<Search>& searches, const Run& run) {
  auto shown = [&root](std::string text) {
    for (size_t at = 0; (at = text.find(root, at)) != std::string::npos; at += 5) text.replace(at, root.size(), "ROOT/");
    return text;
  };
  Outcome out;
  SongTable table(4);
  MainTableState state;
  std::vector<std::string> queue;
  std::vector<tunevault::FolderError> errors;
  const size_t before = OpenDescriptors();
  for (const Search& search : searches) {
    std::string current = search.folder;
    std::vector<std::string> seenQueue;
    std::vector<size_t> seen;
    std::string seenFolder;
    SearchOptions options;
    options.subdirs = search.subdirs;
    options.threads = run.threads;
    options.songNames = run.songNames;
    options.folderErrors = &errors;
    options.progress = [&](const SearchProgress& p) {
      seenQueue = queue;
      seen = {p.foldersListed, p.foldersKnown, static_cast<size_t>(p.songCount), static_cast<size_t>(p.totalBytes)};
      seenFolder = p.folder;
    };
    out.results.push_back(run.parallel ? tunevault::SearchFolders(current, queue, table, state, options)
                                       : tunevault::SequentialSearch(current, queue, table, state, options));
    out.currents.push_back(shown(current));
    for (std::string& q : seenQueue) q = shown(q);
    out.queues.push_back(seenQueue);
    out.lastProgress.push_back(seen);
    out.lastFolders.push_back(shown(seenFolder));
    out.queueLeftEmpty = out.queueLeftEmpty && queue.empty();
  }
  out.descriptorsLeft = static_cast<int>(OpenDescriptors()) - static_cast<int>(before);
  for (int row = 1; row < table.RowCount(); ++row)
    out.rows.push_back({table.CellText(0, row), table.CellText(1, row), table.CellText(2, row),
                        shown(table.CellText(3, row))});
  out.rowCount = table.RowCount();
  out.songCount = state.songCount;
  out.totalBytes = state.totalBytes;
  out.foundAny = state.foundAny;
  for (const auto& e : errors) out.errors.push_back(shown(e.folder) + " " + std::to_string(e.error));
  return out;
}

void ExpectSame(const Outcome& parallel, const Outcome& sequential, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(parallel.results, sequential.results);
  EXPECT_EQ(parallel.currents, sequential.currents);
  EXPECT_EQ(parallel.queues, sequential.queues);
  EXPECT_EQ(parallel.lastProgress, sequential.lastProgress);
  EXPECT_EQ(parallel.lastFolders, sequential.lastFolders);
  EXPECT_EQ(parallel.rows, sequential.rows);
  EXPECT_EQ(parallel.rowCount, sequential.rowCount);
  EXPECT_EQ(parallel.songCount, sequential.songCount);
  EXPECT_EQ(parallel.totalBytes, sequential.totalBytes);
  EXPECT_EQ(parallel.foundAny, sequential.foundAny);
  EXPECT_EQ(parallel.errors, sequential.errors);
  EXPECT_TRUE(parallel.queueLeftEmpty);
  EXPECT_EQ(parallel.descriptorsLeft, 0);
  EXPECT_EQ(sequential.descriptorsLeft, 0);
}

// Runs the searches sequentially once and in parallel with several thread
// counts on the same tree, and expects the same outcome from each.
Outcome ExpectSameForEveryThreadCount(const std::string& root, const std::vector<Search>& searches,
                                      const SongNamesFn& songNames = {}) {
  const Outcome reference = Searches(root, searches, {false, 0, songNames});
  for (int threads : {1, 2, 3, 8, 0})
    ExpectSame(Searches(root, searches, {true, threads, songNames}), reference,
               "threads: " + std::to_string(threads));
  return reference;
}

// Names from the file for some files, so that both kinds of row show up.
bool NamesForTagged(int, const char* name, std::string& artist, std::string& title, int64_t*,
                    tunevault::AudioProperties*) {
  if (std::string_view(name).find("tagged") == std::string_view::npos) return false;
  artist = std::string("Tag of ") + name;
  title = "Title";
  return true;
}

// A tree with something of every kind the search must tell apart.
void MakeMixedTree(const FixtureTree& tree) {
  tree.File("m/Band - Tune.mp3", 3620864);
  tree.File("m/Intro.MP3", 131072);
  tree.File("m/notes.txt", 5);
  tree.File("m/.hidden.mp3", 7);
  tree.File("m/tagged one.mp3", 11);
  tree.File("m/rock/Rock - One.Mp3", 1048576);
  tree.File("m/rock/70s/Old - Song - Live.mp3", 2097152);
  tree.File("m/rock/70s/demo/x.mp3", 1);
  tree.File("m/Vol. 2/v - w.mp3", 5243);
  tree.File("m/R.E.M./deeper/tagged two.mp3", 5243);
  tree.File("m/folder.mp3/inside.mp3", 9);
  tree.File("m/.cache/hidden folder.mp3", 9);
  tree.File("m/caf\xE9/Caf\xE9 - Cr\xE8me.mp3", 4718592);
  tree.File("m/new\nline/Tu\nne.mp3", 5000000);
  tree.File("m/\xFF\xFE/\xC3\x28 - \xA0.mp3", 2);
  tree.File("m/Case/a.mp3", 1);
  tree.File("m/case/b.mp3", 2);
  tree.File("m/big/Huge - Live.mp3", int64_t{5} * 1024 * 1024 * 1024 + 131072);
  tree.Folder("m/empty");
  tree.Folder("m/empty/below/further");
  tree.File("elsewhere/target.bin", 2097152);
  tree.Link("../elsewhere/target.bin", "m/linked.mp3");
  tree.Link("/nowhere/gone.mp3", "m/dangling.mp3");
  tree.Link("../elsewhere", "m/folderlink.mp3");
  tree.Link("rock", "m/rocklink");
  tree.Link(".", "m/rock/loop");
  tree.Link("..", "m/rock/70s/up");
  tree.Fifo("m/pipe.mp3");
  tree.Fifo("m/rock/pipe");
}

TEST(ParallelSearchTest, SameAsTheSequentialSearchOnEveryKindOfEntry) {
  FixtureTree tree;
  MakeMixedTree(tree);
  const std::string m = tree.Path("m");
  const Outcome outcome = ExpectSameForEveryThreadCount(tree.root(), {{m, true}, {m + "/rock", false}, {m, false}},
                                                        NamesForTagged);
  // The trees do hold what the comparison is about.
  EXPECT_EQ(outcome.songCount, 16 + 1 + 4);
  EXPECT_EQ(outcome.results[0], SearchResult::kFound);
  ASSERT_FALSE(outcome.queues[0].empty());
  EXPECT_EQ(outcome.queues[0].back(), "ROOT/m/");
  EXPECT_TRUE(std::any_of(outcome.rows.begin(), outcome.rows.end(),
                          [](const auto& row) { return row[0] == "Tag of tagged two.mp3 " && row[1] == " Title"; }));
}

// The tag reader sizes the plain files it opens, which spares the search a
// look-up of each name; sizes, rows and counts stay those of the search that
// sizes every file itself, links, pipes and dangling links included.
TEST(ParallelSearchTest, SameWithTheTagReaderSizingTheFiles) {
  FixtureTree tree;
  MakeMixedTree(tree);
  const std::string m = tree.Path("m");
  std::atomic<int> sized{0};
  const SongNamesFn reader = [&sized](int dirfd, const char* name, std::string& artist, std::string& title,
                                      int64_t* bytes, tunevault::AudioProperties* properties) {
    const bool named = tunevault::ReadSongTags(dirfd, name, artist, title, bytes, properties);
    if (bytes != nullptr && *bytes >= 0) ++sized;
    return named;
  };
  const Outcome outcome = ExpectSameForEveryThreadCount(tree.root(), {{m, true}, {m + "/rock", false}}, reader);
  EXPECT_EQ(outcome.songCount, 16 + 1);
  EXPECT_GT(sized.load(), 0);
}

TEST(ParallelSearchTest, SameStartsOfEveryKind) {
  FixtureTree tree;
  tree.File("m/a.mp3", 1);
  tree.File("m/sub/b.mp3", 2);
  tree.File("plain.mp3", 3);
  tree.Link("m", "link to m");
  tree.Folder("nothing/inside");
  const std::string root = tree.root();
  const Outcome outcome = ExpectSameForEveryThreadCount(
      root, {{root + "link to m", true}, {root + "missing", true}, {root + "missing", false},
             {root + "plain.mp3", true}, {root + "nothing", true}, {"", true}, {root + "m/", false}});
  EXPECT_EQ(outcome.songCount, 3);
  EXPECT_EQ(outcome.errors.size(), 3u);  // missing twice and plain.mp3, which is no folder; "" names none
}

TEST(ParallelSearchTest, SameForBigFoldersSizedInParts) {
  FixtureTree tree;
  for (int i = 0; i < 500; ++i) tree.File("m/all/Artist " + std::to_string(i % 37) + " - Song " + std::to_string(i) + (i % 5 == 0 ? ".MP3" : ".mp3"), 1000 + i);
  for (int i = 0; i < 40; ++i) tree.File("m/all/other " + std::to_string(i) + ".txt");
  for (int i = 0; i < 30; ++i) tree.Link("Artist 1 - Song 1.mp3", "m/all/link " + std::to_string(i) + ".mp3");
  for (int f = 0; f < 150; ++f)
    for (int i = 0; i < 3; ++i) tree.File("m/f" + std::to_string(f) + "/s" + std::to_string(i) + ".mp3", f * 3 + i);
  const Outcome outcome = ExpectSameForEveryThreadCount(tree.root(), {{tree.Path("m"), true}}, NamesForTagged);
  EXPECT_EQ(outcome.songCount, 500 + 30 + 450);
}

// Files in a chain of folders deeper than PATH_MAX: reached, with their full
// paths, named from their own names.
TEST(ParallelSearchTest, FoldersBeyondPathMaxAreWalkedAndListed) {
  FixtureTree tree;
  const std::string name(200, 'd');
  const std::string deepest = tree.Chain("m", 40, name, {"Band - Tune.mp3", "other.MP3"});
  tree.Chain("m/side", 3, "s", {"side.mp3"});
  ASSERT_GT(deepest.size(), static_cast<size_t>(PATH_MAX));
  const Outcome outcome = ExpectSameForEveryThreadCount(tree.root(), {{tree.Path("m"), true}});
  EXPECT_EQ(outcome.songCount, 83);
  EXPECT_TRUE(outcome.errors.empty());
  size_t longest = 0;
  for (const auto& row : outcome.rows) longest = std::max(longest, row[3].size());
  EXPECT_GT(longest, static_cast<size_t>(PATH_MAX));
  EXPECT_EQ(outcome.rows.front()[0], "Band ");  // the split takes the file's name alone
}

// Under a low limit on open files the walk keeps fewer folders open and
// opens the rest from further up, also where that path is longer than
// PATH_MAX.
TEST(ParallelSearchTest, SameUnderALowLimitOnOpenFiles) {
  FixtureTree tree;
  for (int b = 0; b < 12; ++b) tree.Chain("m/branch " + std::to_string(b), 25, std::string(180, 'x'), {"a.mp3"});
  for (int f = 0; f < 60; ++f) tree.File("m/wide " + std::to_string(f) + "/sub/c.mp3", f);
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 48);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const Outcome outcome = ExpectSameForEveryThreadCount(tree.root(), {{tree.Path("m"), true}});
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(outcome.songCount, 12 * 25 + 60);
  EXPECT_TRUE(outcome.errors.empty());
}

TEST(ParallelSearchTest, SameForFoldersThatCannotBeRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  FixtureTree tree;
  tree.File("m/locked/l.mp3", 1);
  tree.File("m/locked/below/b.mp3", 1);
  tree.File("m/listable/x.mp3", 2);  // listed, but neither it nor what is below can be reached
  tree.File("m/listable/below/y.mp3", 2);
  tree.File("m/open/o.mp3", 3);
  tree.File("m/m.mp3", 4);
  tree.Mode("m/locked", 0000);
  tree.Mode("m/listable", 0444);
  const Outcome outcome = ExpectSameForEveryThreadCount(tree.root(), {{tree.Path("m"), true}});
  EXPECT_EQ(outcome.songCount, 2);
  EXPECT_EQ(outcome.errors.size(), 2u);
}

// Folders and files that go away after their folder was listed and before
// they are opened or sized: the search that reads a file's names removes the
// folder's sub-folders and the files after it, as a user might while the
// search runs. Both searches see the same listing, and neither opens a
// sub-folder before its parent is read whole.
TEST(ParallelSearchTest, SameWhenFoldersAndFilesVanish) {
  auto make = [](const FixtureTree& tree) {
    tree.File("m/a/1.mp3", 1);
    tree.File("m/a/trigger.mp3", 2);
    tree.File("m/a/3.mp3", 3);
    tree.File("m/a/4.mp3", 4);
    tree.File("m/a/deep/5.mp3", 5);
    tree.File("m/a/deeper/6.mp3", 6);
    tree.File("m/b/7.mp3", 7);
    tree.File("m/b/deep/8.mp3", 8);
    tree.File("m/9.mp3", 9);
  };
  // Removes, once, the sub-folders of the folder the trigger is in and the
  // MP3 files listed after it.
  auto vanishing = [](std::string root) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return SongNamesFn([root, done](int, const char* name, std::string&, std::string&, int64_t*,
                                    tunevault::AudioProperties*) {
      if (std::string_view(name) != "trigger.mp3" || done->exchange(true)) return false;
      bool after = false;
      DIR* dir = ::opendir((root + "m/a").c_str());
      std::vector<std::string> order;
      while (const dirent* d = ::readdir(dir)) order.emplace_back(d->d_name);
      ::closedir(dir);
      for (const std::string& entry : order) {
        if (entry == "trigger.mp3") after = true;
        else if (after && entry.ends_with(".mp3")) std::filesystem::remove(root + "m/a/" + entry);
      }
      std::filesystem::remove_all(root + "m/a/deep");
      std::filesystem::remove_all(root + "m/a/deeper");
      return false;
    });
  };
  FixtureTree first;
  make(first);
  const Outcome reference = Searches(first.root(), {{first.Path("m"), true}}, {false, 0, vanishing(first.root())});
  for (int threads : {1, 4, 0}) {
    FixtureTree tree;
    make(tree);
    ExpectSame(Searches(tree.root(), {{tree.Path("m"), true}}, {true, threads, vanishing(tree.root())}), reference,
               "threads: " + std::to_string(threads));
  }
  EXPECT_EQ(reference.errors, (std::vector<std::string>{"ROOT/m/a/deep/ 2", "ROOT/m/a/deeper/ 2"}));
  EXPECT_LE(reference.songCount, 6);
}

// A random tree: folders, files of every case of ".mp3" and other names,
// links, FIFOs, names with dots, spaces, " - " and bytes that are no UTF-8.
void MakeRandomTree(const FixtureTree& tree, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> parts = {"a", "B", " - ", ".", "x y", "\xE9", "\xFF", "R.E.M.", "tagged", "-", "9"};
  auto name = [&] {
    std::string n;
    for (int k = 1 + pick(3); k > 0; --k) n += parts[static_cast<size_t>(pick(static_cast<int>(parts.size())))];
    if (n == "." || n == "..") n += "z";
    return n;
  };
  std::vector<std::string> folders = {"r"};
  tree.Folder("r");
  const int count = 20 + pick(60);
  for (int i = 0; i < count; ++i) {
    const std::string& parent = folders[static_cast<size_t>(pick(static_cast<int>(folders.size())))];
    const std::string path = parent + "/" + name() + std::to_string(i);
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
        tree.Folder(path);
        folders.push_back(path);
        break;
      case 3:
        tree.Link(pick(2) ? "." : "../" + name(), path + (pick(2) ? ".mp3" : ""));
        break;
      case 4:
        tree.Fifo(path + ".mp3");
        break;
      case 5:
        tree.File(path + ".txt", pick(100));
        break;
      default: {
        static const char* kEnds[] = {".mp3", ".MP3", ".Mp3", ".mP3"};
        tree.File(path + kEnds[pick(4)], pick(3'000'000));
      }
    }
  }
}

TEST(ParallelSearchTest, SameOnRandomTrees) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    FixtureTree tree;
    MakeRandomTree(tree, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Search> searches = {{tree.Path("r"), seed % 3 != 0}, {tree.Path("r"), true}};
    const Outcome reference = Searches(tree.root(), searches, {false, 0, NamesForTagged});
    const int threads = 1 + static_cast<int>(seed % 7);
    ExpectSame(Searches(tree.root(), searches, {true, threads, NamesForTagged}), reference,
               "threads: " + std::to_string(threads));
  }
}

TEST(ParallelSearchTest, StopEndsTheSearchOnTheCallingThreadWithoutLeaks) {
  FixtureTree tree;
  for (int f = 0; f < 100; ++f)
    for (int i = 0; i < 20; ++i) tree.File("m/f" + std::to_string(f) + "/s" + std::to_string(i) + ".mp3", 1);
  const std::string m = tree.Path("m");

  // Stopped from another thread while the threads read: the names of one
  // file are being read when the stop comes, and the search ends without
  // reading the rest of the tree.
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::mutex mutex;
  std::condition_variable entered;
  SearchOptions options;
  options.subdirs = true;
  options.stop = &stop;
  const std::thread::id caller = std::this_thread::get_id();
  bool progressElsewhere = false;
  options.progress = [&](const SearchProgress&) { progressElsewhere |= std::this_thread::get_id() != caller; };
  options.songNames = [&](int, const char*, std::string&, std::string&, int64_t*, tunevault::AudioProperties*) {
    if (calls++ == 0) entered.notify_all();
    while (!stop) std::this_thread::yield();
    return false;
  };
  std::thread stopper([&] {
    std::unique_lock lock(mutex);
    entered.wait(lock, [&] { return calls > 0; });
    stop = true;
  });
  SongTable table(3);
  MainTableState state;
  std::vector<std::string> queue;
  std::string current = m;
  const size_t before = OpenDescriptors();
  EXPECT_EQ(tunevault::SearchFolders(current, queue, table, state, options), SearchResult::kStopped);
  stopper.join();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_LT(calls, 2000);
  EXPECT_LT(state.songCount, 2000);
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(state.foundAny);
  EXPECT_FALSE(progressElsewhere);
}

TEST(ParallelSearchTest, AnExceptionFromReadingNamesEndsTheSearchAndIsPassedOn) {
  FixtureTree tree;
  for (int f = 0; f < 50; ++f) tree.File("m/f" + std::to_string(f) + "/s.mp3", 1);
  SearchOptions options;
  options.subdirs = true;
  options.songNames = [](int, const char*, std::string&, std::string&, int64_t*, tunevault::AudioProperties*) -> bool {
    throw std::runtime_error("unreadable tag");
  };
  SongTable table(3);
  MainTableState state;
  std::vector<std::string> queue;
  std::string current = tree.Path("m");
  const size_t before = OpenDescriptors();
  EXPECT_THROW(tunevault::SearchFolders(current, queue, table, state, options), std::runtime_error);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
