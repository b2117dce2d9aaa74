// Times the song search on a generated collection against
// `find DIR -iname '*.mp3' -printf '%s %f\n'` on the same tree, warm cache,
// in the same run, and prints the ratios.
//
// The tree: 100 artists x 50 albums (5,000 album folders, 5,101 in all),
// 20 MP3 files per album (100,000 songs) plus a cover, a text file and a
// playlist per album. Files are sparse, so the tree costs inodes, not space.
//
// Usage: walk_bench [parent folder]   (default: the temporary directory)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"
#include "scan/search.h"
#include "table/songtable.h"
#include "table/sortsongs.h"
#include "table/tablestate.h"

namespace {

constexpr int kArtists = 100;
constexpr int kAlbums = 50;
constexpr int kSongs = 20;
constexpr int kRuns = 7;

void MakeFile(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

void MakeTree(const std::string& root) {
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int a = 0; a < kArtists; ++a) {
    const std::string artist = root + "Artist " + std::to_string(a);
    ::mkdir(artist.c_str(), 0755);
    for (int b = 0; b < kAlbums; ++b) {
      const std::string album = artist + "/Album no. " + std::to_string(b) + "/";
      ::mkdir(album.c_str(), 0755);
      for (int s = 0; s < kSongs; ++s) {
        const std::string name = "Artist " + std::to_string(next() % 5000) + " - Song number " +
                                 std::to_string(s) + (s % 7 == 0 ? ".MP3" : ".mp3");
        MakeFile(album + name, static_cast<off_t>(2000000 + next() % 8000000));
      }
      MakeFile(album + "cover.jpg", 40000);
      MakeFile(album + "info.txt", 300);
      MakeFile(album + "album.m3u", 900);
    }
  }
}

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CountingSink final : public tunevault::Mp3Sink {
 public:
  void Mp3File(int, std::string_view name, int64_t bytes) override {
    ++files;
    total += bytes + static_cast<int64_t>(name.size());
  }
  int64_t files = 0;
  int64_t total = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string root = parent + "/tunevault-walk-XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  root += "/";
  std::printf("making the tree in %s ...\n", root.c_str());
  MakeTree(root);

  const std::string findCommand = "find '" + root + "' -iname '*.mp3' -printf '%s %f\\n' > /dev/null";
  auto find = [&] {
    if (std::system(findCommand.c_str()) != 0) std::fprintf(stderr, "find failed\n");
  };
  find();  // warms the cache

  int64_t listed = 0;
  // The walk and the listing alone: one pass per folder, the MP3 files
  // counted but not put in a table.
  auto walk = [&] {
    std::vector<std::string> queue;
    CountingSink sink;
    tunevault::ScanFolder(root, &queue, &sink);
    for (size_t i = 0; i < queue.size(); ++i) tunevault::ScanFolder(queue[i], &queue, &sink);
    listed = sink.files;
  };
  // The walk first, then a listing of every queued folder: two passes.
  auto twoPass = [&] {
    std::vector<std::string> queue;
    tunevault::CollectSubfolders(root, queue);
    CountingSink sink;
    for (const std::string& folder : queue) tunevault::ScanFolder(folder, nullptr, &sink);
  };
  int32_t rows = 0;
  auto search = [&](bool sort) {
    std::string current = root;
    std::vector<std::string> queue;
    tunevault::SongTable table(3);
    tunevault::MainTableState state;
    if (tunevault::SearchFolders(current, true, queue, table, state) && sort)
      tunevault::SortSongRows(table, state.songCount, 0, false);
    rows = state.songCount;
  };

  // Interleaved so that a change in the machine's load hits all alike.
  std::vector<double> tFind, tWalk, tTwo, tSearch, tWhole;
  for (int i = 0; i < kRuns; ++i) {
    tFind.push_back(Seconds(find));
    tWalk.push_back(Seconds(walk));
    tTwo.push_back(Seconds(twoPass));
    tSearch.push_back(Seconds([&] { search(false); }));
    tWhole.push_back(Seconds([&] { search(true); }));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double f = median(tFind);
  std::printf("files listed: %lld, rows: %d (median of %d runs, warm cache)\n", static_cast<long long>(listed),
              rows, kRuns);
  std::printf("find -iname '*.mp3' -printf   %8.1f ms   1.00x\n", f * 1e3);
  std::printf("walk + listing (one pass)     %8.1f ms   %.2fx find\n", median(tWalk) * 1e3, median(tWalk) / f);
  std::printf("walk, then listing (two pass) %8.1f ms   %.2fx find\n", median(tTwo) * 1e3, median(tTwo) / f);
  std::printf("search (table filled)         %8.1f ms   %.2fx find\n", median(tSearch) * 1e3, median(tSearch) / f);
  std::printf("search + sort by artist       %8.1f ms   %.2fx find\n", median(tWhole) * 1e3, median(tWhole) / f);

  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
