// The sub-folder walk over small trees made for each test.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"
#include "tests/scan/fixturetree.h"

using tunevault::CollectSubfolders;

namespace {

// The names in a folder in the order the file system lists them, read here
// independently of the code under test.
std::vector<std::string> ListingOrder(const std::string& folder) {
  // "." and ".." come back with the other names, and a folder that cannot be opened gives an empty
  // list, so to ExpectedQueue it looks like one without sub-folders.
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* d = ::readdir(dir)) names.emplace_back(d->d_name);
  ::closedir(dir);
  return names;
}

// The queue a breadth-first walk gives when each folder's sub-folders come in
// listing order: real folders (lstat), names not beginning with '.'.
std::vector<std::string> ExpectedQueue(const std::string& start) {
  std::vector<std::string> queue;
  // `folder` must end in '/', since each name is joined straight onto it.
  auto list = [&queue](const std::string& folder) {
    for (const std::string& name : ListingOrder(folder)) {
      struct stat st;
      // lstat reports a link as a link, so one that points to a folder fails S_ISDIR. The
      // leading-dot test also drops "." and "..", which would otherwise queue the same folders
      // again.
      if (name[0] == '.' || ::lstat((folder + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      queue.push_back(folder + name + "/");
    }
  };
  list(start);
  // The queue grows while it is read, so its size is asked for on each turn. The path is copied
  // because push_back may move the elements and leave a reference into the queue dangling.
  for (size_t i = 0; i < queue.size(); ++i) list(std::string(queue[i]));
  queue.push_back(start);
  return queue;
}

std::vector<std::string> Collect(const std::string& start) {
  std::vector<std::string> queue;
  CollectSubfolders(start, queue);
  return queue;
}

// Sorting both sides makes a comparison independent of the listing order, which differs between
// file systems.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(CollectSubfoldersTest, BreadthFirstInListingOrderStartFolderLast) {
  FixtureTree tree;
  const std::string music = tree.Folder("music");
  tree.Folder("music/rock/70s/demo");
  tree.Folder("music/jazz/live");
  tree.Mode("music/jazz", 0555);  // read-only folders are walked like any other
  tree.File("music/notes");
  tree.File("music/rock/a - b.mp3");

  const auto queue = Collect(music);
  // The first check fixes the order, the second spells the folders out by hand, so a mistake
  // shared by the walk and ExpectedQueue would still show.
  EXPECT_EQ(queue, ExpectedQueue(music));
  EXPECT_EQ(Sorted(queue), Sorted({music + "jazz/", music + "jazz/live/", music + "rock/", music + "rock/70s/",
                                   music + "rock/70s/demo/", music}));
  // Level by level: every folder of depth 1 before any of depth 2, and so on.
  auto depth = [](const std::string& p) { return std::count(p.begin(), p.end(), '/'); };
  // The last element is left out: the start folder has the fewest separators yet stands at the
  // end.
  EXPECT_TRUE(std::is_sorted(queue.begin(), queue.end() - 1,
                             [&](const std::string& a, const std::string& b) { return depth(a) < depth(b); }));
  EXPECT_EQ(queue.back(), music);
}

TEST(CollectSubfoldersTest, DottedFoldersAreWalkedAndWhatIsBelowThem) {
  FixtureTree tree;
  const std::string music = tree.Folder("music");
  tree.Folder("music/old.tapes/side a");
  tree.Folder("music/Vol. 2");
  tree.Folder("music/R.E.M.");
  // Only the kind of entry counts here, so a folder named like a song file is walked too.
  tree.Folder("music/album.mp3");

  const auto queue = Collect(music);
  EXPECT_EQ(Sorted(queue), Sorted({music + "R.E.M./", music + "Vol. 2/", music + "album.mp3/",
                                   music + "old.tapes/", music + "old.tapes/side a/", music}));
}

TEST(CollectSubfoldersTest, LeavesOutHiddenFoldersLinksAndFilesOfEveryKind) {
  FixtureTree tree;
  const std::string music = tree.Folder("music");
  tree.Folder("music/.cache/inside");
  tree.Folder("music/real");
  tree.Link("real", "music/link to real");
  tree.Link("..", "music/real/loop");  // a link loop is never followed
  tree.Link("/nowhere/at/all", "music/dangling");
  tree.Fifo("music/pipe");
  tree.File("music/plain");

  // One sub-folder is left, so the order is fixed and needs no sorting. ".cache/inside" is missing
  // as well, because nothing below a hidden folder is reached.
  EXPECT_EQ(Collect(music), (std::vector<std::string>{music + "real/", music}));
}

TEST(CollectSubfoldersTest, NoSubfoldersOrUnreadableStartLeavesTheStartAlone) {
  FixtureTree tree;
  const std::string empty = tree.Folder("empty");
  EXPECT_EQ(Collect(empty), std::vector<std::string>{empty});
  const std::string missing = tree.Path("missing/");
  EXPECT_EQ(Collect(missing), std::vector<std::string>{missing});
  // An empty start gives an empty queue, not a lone "/".
  EXPECT_TRUE(Collect("").empty());
}

TEST(CollectSubfoldersTest, AddsTheSeparatorOnceAndFollowsADeepChain) {
  FixtureTree tree;
  tree.Folder("c/1/2/3/4/5");
  tree.Folder("c/Case");
  tree.Folder("c/case");  // differs only in letter case: both are walked
  const std::string start = tree.Path("c");
  const auto queue = Collect(start);  // no trailing '/' given
  EXPECT_EQ(queue, ExpectedQueue(start + "/"));
  EXPECT_EQ(Sorted(queue), Sorted({start + "/1/", start + "/1/2/", start + "/1/2/3/", start + "/1/2/3/4/",
                                   start + "/1/2/3/4/5/", start + "/Case/", start + "/case/", start + "/"}));
}

TEST(CollectSubfoldersTest, FollowsAChainBeyondPathMax) {
  FixtureTree tree;
  const std::string name(250, 'n');
  const std::string deepest = tree.Chain("c", 20, name, {});
  // Twenty names of 250 bytes, each with a separator, come to about 5,000 bytes, where Linux has a
  // PATH_MAX of 4,096. The assertion keeps the test from passing on a chain that is too short.
  ASSERT_GT(deepest.size(), static_cast<size_t>(PATH_MAX));
  const std::string start = tree.Path("c/");
  // ExpectedQueue is no help here, as its lstat on the whole path fails beyond PATH_MAX. With one
  // folder on each level, breadth-first order is simply top to bottom.
  std::vector<std::string> expected;
  for (std::string path = start + name + "/"; path.size() <= deepest.size(); path += name + "/")
    expected.push_back(path);
  expected.push_back(start);
  EXPECT_EQ(Collect(start), expected);
}

TEST(CollectSubfoldersTest, UnreadableFolderIsQueuedButAddsNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  FixtureTree tree;
  const std::string music = tree.Folder("music");
  tree.Folder("music/locked/below");
  tree.Folder("music/open/below");
  // The mode is taken away only after "below" exists, since nothing could be made inside the
  // folder afterwards.
  tree.Mode("music/locked", 0000);

  EXPECT_EQ(Sorted(Collect(music)),
            Sorted({music + "locked/", music + "open/", music + "open/below/", music}));
}

TEST(CollectSubfoldersTest, NamesAreBytes) {
  FixtureTree tree;
  const std::string music = tree.Folder("music");
  tree.Folder("music/caf\xE9");  // Latin-1, not valid UTF-8
  tree.Folder("music/new\nline");
  EXPECT_EQ(Sorted(Collect(music)), Sorted({music + "caf\xE9/", music + "new\nline/", music}));
}

TEST(ScanFolderTest, RootGivesNoDoubledSeparator) {
  std::vector<std::string> subfolders;
  ASSERT_TRUE(tunevault::ScanFolder("/", &subfolders, nullptr));
  // Without this an empty result would pass, as the loop would check nothing.
  ASSERT_FALSE(subfolders.empty());
  for (const std::string& path : subfolders) {
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path[1], '/') << path;
    EXPECT_EQ(path.back(), '/');
    // Each path has the form "/name/", with exactly two separators.
    EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 2) << path;
  }
}

TEST(IsMp3NameTest, LastFourBytesInAnyCase) {
  for (const char* yes : {".mp3", "a.mp3", "a.MP3", "a.Mp3", "a.mP3", "x.wav.mp3", "a - b.mp3"})
    EXPECT_TRUE(tunevault::IsMp3Name(yes)) << yes;
  // 0xCD and 0xD0 are 'M' and 'P' with the top bit set, so a comparison that drops that bit would
  // fail here. The literal is split because "\xD03" would read the 3 as part of the escape.
  for (const char* no : {"", "mp3", "a.mp3 ", "a.mp4", "a.mp3.bak", "a_mp3", "a.m p3", "a.\xCD\xD0" "3"})
    EXPECT_FALSE(tunevault::IsMp3Name(no)) << no;
}

}  // namespace
