// Save List on a thread of its own: the bytes, the width and the failures
// are those of WriteSongList, `finished` comes once the outcome is ready,
// and a save being destroyed is written to its end first.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "base/atomicfile.h"
#include "listfile/backgroundsave.h"
#include "listfile/songlist.h"
#include "tests/filebytes.h"
#include "tests/listfile/listtext.h"
#include "tests/scan/gate.h"

namespace tunevault {
namespace {

using testing::TableOf;

// Checks saving on a thread by running each save against a fresh temporary folder and a 2000-row
// table, then comparing the file, width and message with expected ones. Two of the tests replace
// the write call that the saving thread goes through. That replacement is shared state outliving
// the test body, so TearDown restores the defaults before the next test.
class BackgroundSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/backgroundsave_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Rows divisible by 7 get a two-byte character, so byte and character counts differ, and rows
    // divisible by 5 have no song: row 35 is "Artist 12é " with an empty one.
    for (int row = 0; row < 2000; ++row)
      entries_.emplace_back("Artist " + std::to_string(row % 23) + (row % 7 == 0 ? "\xC3\xA9 " : " "),
                            row % 5 == 0 ? "" : " Song " + std::to_string(row));
    table_ = TableOf(entries_);
  }
  void TearDown() override {
    AtomicFileCalls::Current().RestoreDefaults();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs a save to its end through `finished` and gives its outcome.
  Status SaveAndWait(const std::string& path, const std::string& tag, int& width) {
    // Declared before the save, so it is destroyed after it and the callback's reference stays
    // valid until the save has ended.
    std::promise<void> finished;
    BackgroundSave save(path, table_, Count(), tag, [&finished] { finished.set_value(); });
    EXPECT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(save.Ready());
    return save.Wait(width);
  }
  int Count() const { return static_cast<int>(entries_.size()); }

  std::string dir_;
  std::vector<SongEntry> entries_;
  SongTable table_{2};
};

TEST_F(BackgroundSaveTest, WritesWhatWriteSongListWrites) {
  for (const std::string tag : {"", "Cd1", "  "}) {
    SCOPED_TRACE("tag '" + tag + "'");
    int expectedWidth = 0;
    ASSERT_TRUE(WriteSongList(Path("in-place.txt"), table_, Count(), tag, expectedWidth).ok());
    int width = -1;
    ASSERT_TRUE(SaveAndWait(Path("beside.txt"), tag, width).ok());
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(ReadWholeFile(Path("beside.txt")), ReadWholeFile(Path("in-place.txt")));
  }
}

TEST_F(BackgroundSaveTest, GivesTheFailureAndKeepsTheWidth) {
  WriteWholeFile(Path("full.txt"), "the previous list\r\n");
  AtomicFileCalls::Current().write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  int width = 7;
  EXPECT_EQ(SaveAndWait(Path("full.txt"), "", width).message, "Disk full");
  // The folder is missing, so this save fails before the replaced write could report a full disk.
  EXPECT_EQ(SaveAndWait(Path("missing/list.txt"), "", width).message, "File not found");
  EXPECT_EQ(width, 7);
  EXPECT_EQ(ReadWholeFile(Path("full.txt")), "the previous list\r\n");
}

TEST_F(BackgroundSaveTest, IsWrittenToItsEndBeforeItIsDestroyed) {
  auto gate = std::make_shared<Gate>();
  AtomicFileCalls::Current().write = [gate](int fd, const void* data, size_t size) {
    gate->Wait();
    return ::write(fd, data, size);
  };
  std::atomic<bool> opened{false};
  {
    BackgroundSave save(Path("list.txt"), table_, Count(), "", nullptr);
    // Once the writer is known to be held inside the write, Ready() must be false whatever the
    // timing.
    ASSERT_TRUE(gate->WaitReached());
    EXPECT_FALSE(save.Ready());
    std::thread opener([&] {
      // The pause lets the block end, and the destructor start waiting, while the write is still
      // held.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Set before the gate opens: in the other order the save could finish and the check below
      // run before the flag was stored.
      opened = true;
      gate->Open();
    });
    opener.detach();
  }  // waits here for the list
  EXPECT_TRUE(opened);
  int width = 0;
  EXPECT_EQ(ReadWholeFile(Path("list.txt")), SongListText(table_, Count(), "", width));
}

}  // namespace
}  // namespace tunevault
