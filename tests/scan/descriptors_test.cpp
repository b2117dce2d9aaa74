// The search under a limit of a handful of open files, as `prlimit
// --nofile=N` sets one: it lists the whole tree when a descriptor or two is
// left for it, and otherwise fails and says why, but never hands over a tree
// with folders or names missing. Each case runs in a child process, whose
// limit is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/search.h"
#include "scan/songtagreader.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/openfilelimit.h"
#include "tests/scan/sequentialsearch.h"
#include "tests/scan/tablecells.h"

using tunevault::FolderError;
using tunevault::MainTableState;
using tunevault::SearchOptions;
using tunevault::SearchResult;
using tunevault::SongTable;

namespace {

struct Outcome {
  SearchResult result = SearchResult::kNothingFound;
  std::vector<std::string> cells;
  std::vector<FolderError> unreadable;
  FolderError failure;
};

Outcome Search(const std::string& folder, bool parallel, bool tags) {
  Outcome out;
  SongTable table(4);
  MainTableState state;
  std::string current = folder;
  std::vector<std::string> queue;
  SearchOptions options;
  options.subdirs = true;
  options.folderErrors = &out.unreadable;
  options.failure = &out.failure;
  if (tags) options.songNames = tunevault::SongTagReader(options.files);
  out.result = parallel ? tunevault::SearchFolders(current, queue, table, state, options)
                        : tunevault::SequentialSearch(current, queue, table, state, options);
  out.cells = TableCells(table);
  return out;
}

// Runs `check` in a child whose limit leaves `free` descriptors above those
// open now; the child's exit status says whether the check held.
template <class Check>
void InChildWithFreeDescriptors(int free, Check check) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = LimitLeaving(free);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

class DescriptorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitizersNeedDescriptors) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
    for (int b = 0; b < 30; ++b) {
      const std::string branch = "m/b" + std::to_string(b);
      tree_.File(branch + "/Band - Top " + std::to_string(b) + ".mp3", b);
      tree_.File(branch + "/c/Band - Mid.mp3", 1000 + b);
      tree_.File(branch + "/c/d/e/Band - Deep.mp3", 2000 + b);
    }
    // Tags read with no limit: the reference for what the file names give.
    whole_ = Search(tree_.Path("m"), true, false);
    ASSERT_EQ(whole_.result, SearchResult::kFound);
    ASSERT_TRUE(whole_.unreadable.empty());
  }
  FixtureTree tree_;
  Outcome whole_;
};

// With a descriptor or two to spare, the walk keeps fewer folders open and
// waits for the ones in use: the whole tree, in the same order.
TEST_F(DescriptorsTest, AFewFreeDescriptorsListTheWholeTree) {
  for (int free : {1, 2, 3, 5}) {
    SCOPED_TRACE(free);
    InChildWithFreeDescriptors(free, [&] {
      const Outcome got = Search(tree_.Path("m"), true, false);
      return got.result == SearchResult::kFound && got.cells == whole_.cells && got.unreadable.empty() &&
             got.failure.error == 0;
    });
  }
  // Names from tags need one more for the file being read.
  for (int free : {2, 3, 5}) {
    SCOPED_TRACE(free);
    InChildWithFreeDescriptors(free, [&] {
      const Outcome got = Search(tree_.Path("m"), true, true);
      return got.result == SearchResult::kFound && got.cells == whole_.cells && got.unreadable.empty();
    });
  }
}

// With no room to go on, the search fails, saying which folder and why,
// rather than skip folders or fall back to file names without a word.
TEST_F(DescriptorsTest, NoRoomToGoOnFailsAndSaysWhy) {
  struct Case {
    int free;
    bool tags;
  };
  for (const Case c : {Case{0, false}, Case{0, true}, Case{1, true}}) {
    for (const bool parallel : {true, false}) {
      SCOPED_TRACE(std::to_string(c.free) + (c.tags ? " with tags" : "") + (parallel ? " parallel" : " sequential"));
      InChildWithFreeDescriptors(c.free, [&] {
        const Outcome got = Search(tree_.Path("m"), parallel, c.tags);
        return got.result == SearchResult::kFailed && got.failure.error == EMFILE &&
               got.failure.folder.starts_with(tree_.Path("m")) && got.unreadable.empty();
      });
    }
  }
  EXPECT_EQ(tunevault::SearchFailureText({"/music/rock/", EMFILE}), "/music/rock: Too many open files");
}

}  // namespace
