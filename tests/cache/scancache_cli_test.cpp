// tunevault-cli scan --tags with its cache in a folder of the test's own:
// the same bytes with a cache made, kept and damaged, and a word on
// standard error when it was damaged.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/cli/clirunner.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/taggedmp3.h"

namespace {

TEST(ScanCacheCli, TagsScansGiveTheSameBytesWithACacheKeptOrDamaged) {
  FixtureTree tree;
  for (int i = 0; i < 5; ++i) {
    const std::string path = tree.Folder("music/disc") + "track" + std::to_string(i) + ".mp3";
    taggedmp3::WriteMp3(path);
    taggedmp3::TagId3v1(path, "Band", ("Tune " + std::to_string(i)).c_str());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ::setenv("XDG_CACHE_HOME", tree.Path("cache").c_str(), 1);
  const std::vector<std::string> args{"scan", "--subdirs", "--tags", "--format", "tsv", tree.Path("music")};
  const CliResult first = RunCli(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Band\tTune 3\t"), std::string::npos);
  const std::string cache = tree.Path("cache/tunevault/scan-cache.sqlite");
  ASSERT_TRUE(std::filesystem::exists(cache));
  const CliResult second = RunCli(args);
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.err, first.err);

  std::filesystem::remove(cache + "-wal");
  std::filesystem::remove(cache + "-shm");
  WriteWholeFile(cache, std::string(4096, '\x13'));
  const CliResult damaged = RunCli(args);
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(damaged.out, first.out);
  EXPECT_NE(damaged.err.find("the scan cache " + cache + " was damaged; it was set aside as " + cache + ".damaged"),
            std::string::npos)
      << damaged.err;
  EXPECT_EQ(RunCli(args).err, first.err);
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
