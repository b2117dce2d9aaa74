// Saves on two threads at once: each gets a temporary name of its own and
// its file whole. Built with ThreadSanitizer, which fails the run on any
// data race among the saves.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/atomicfile.h"

namespace tunevault {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(AtomicFileThreads, TwoThreadsSaveAtOnce) {
  char pattern[] = "/tmp/atomicfile_threads.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  constexpr int kSaves = 200;
  // Unnamed temporary files and hidden ones beside the target both take a
  // temporary name: the hidden ones when they are made, the unnamed ones
  // just before the rename.
  for (const bool unnamed : {true, false}) {
    if (!unnamed)
      AtomicFileCalls::Current().openUnnamed = [](const char*, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
      };
    std::vector<int> errors(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kSaves; ++i) {
          AtomicFile file(folder + "/list" + std::to_string(t) + ".txt");
          const std::string text = "thread " + std::to_string(t) + " save " + std::to_string(i) + "\n";
          int error = file.Open();
          if (error == 0) error = file.Append(text);
          if (error == 0) error = file.Commit();
          if (error != 0) errors[t] = error;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(errors, (std::vector<int>{0, 0}));
    for (int t = 0; t < 2; ++t)
      EXPECT_EQ(Contents(folder + "/list" + std::to_string(t) + ".txt"),
                "thread " + std::to_string(t) + " save " + std::to_string(kSaves - 1) + "\n");
    size_t names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++names;
    EXPECT_EQ(names, 2u) << "no temporary file is left";
  }
  AtomicFileCalls::Current().RestoreDefaults();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tunevault
