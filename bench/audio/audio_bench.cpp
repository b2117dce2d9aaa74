// Times the search that lists every audio file (SongFiles::kAllAudio, the
// window's "All audio files", scan --audio) against the MP3-only search on
// the same tree, names from file names, warm cache, runs interleaved in one
// process so that a change in the machine's load hits both alike, and prints
// the ratio. Two trees:
//
//   mp3     100 artists x 50 albums (5,101 folders), 20 MP3 files per album
//           (100,000 songs) plus a cover, a text file and a playlist per
//           album: both searches list the same files, so the ratio is the
//           cost of the wider name test alone (the goal: at most 1.05x);
//   mixed   the same folders with a fifth each of MP3, FLAC, M4A, Ogg and
//           Opus files: --audio lists five times the rows, and its time per
//           row is set against the MP3-only search's.
//
// Each search fills a table as the window's does and is followed by the
// sort by artist, as both the window and tunevault-cli scan do. Besides the
// wall-clock time, the processor time the searches used (all threads) is
// compared, which a busy machine disturbs less. Files are sparse, so the
// trees cost inodes, not space.
//
// Usage: audio_bench [PARENT]   (default: the temporary directory)
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtools.h"
#include "scan/search.h"
#include "table/maintablestate.h"
#include "table/songtable.h"
#include "table/sortsongs.h"

namespace {

constexpr int kArtists = 100;
constexpr int kAlbums = 50;
constexpr int kSongs = 20;
constexpr int kRuns = 21;

using benchtools::MakeSparseFile;
using benchtools::Median;
using benchtools::Seconds;
using tunevault::SongFiles;

void MakeTree(const std::string& root, bool mixed) {
  static const char* const kMixed[] = {".mp3", ".flac", ".m4a", ".ogg", ".opus"};
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  benchtools::MakeAlbumTree(root, kArtists, kAlbums, 0, kSongs,
                            [&](const std::string& folder, const std::string&, const std::string&, int s) {
                              const char* extension = mixed ? kMixed[s % 5] : (s % 7 == 0 ? ".MP3" : ".mp3");
                              const std::string name = "Artist " + std::to_string(next() % 5000) +
                                                       " - Song number " + std::to_string(s) + extension;
                              MakeSparseFile(folder + name, static_cast<off_t>(2000000 + next() % 8000000));
                            });
}

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One search of the tree into a table, sorted by artist: the rows found.
int32_t Search(const std::string& tree, SongFiles files) {
  std::string current = tree;
  std::vector<std::string> queue;
  tunevault::SongTable table(3);
  tunevault::MainTableState state;
  tunevault::SearchOptions options;
  options.subdirs = true;
  options.files = files;
  if (tunevault::SearchFolders(current, queue, table, state, options) == tunevault::SearchResult::kFound)
    tunevault::SortSongRows(table, state.songCount, 0, false);
  return state.songCount;
}

void Compare(const std::string& name, const std::string& tree) {
  int32_t mp3Rows = 0, audioRows = 0;
  Search(tree, SongFiles::kAllAudio);  // warms the cache
  std::vector<double> tMp3, tAudio, cMp3, cAudio;
  auto timed = [&](SongFiles files, int32_t& rows, std::vector<double>& wall, std::vector<double>& cpu) {
    const double before = CpuSeconds();
    wall.push_back(Seconds([&] { rows = Search(tree, files); }));
    cpu.push_back(CpuSeconds() - before);
  };
  for (int i = 0; i < kRuns; ++i) {
    // Alternating which goes first, so neither always runs on a cache the
    // other warmed.
    auto mp3 = [&] { timed(SongFiles::kMp3, mp3Rows, tMp3, cMp3); };
    auto audio = [&] { timed(SongFiles::kAllAudio, audioRows, tAudio, cAudio); };
    if (i % 2 == 0) {
      mp3();
      audio();
    } else {
      audio();
      mp3();
    }
  }
  const double m = Median(tMp3), a = Median(tAudio), cm = Median(cMp3), ca = Median(cAudio);
  std::printf("%s tree (median of %d runs, %u CPUs):              wall            processor\n", name.c_str(), kRuns,
              std::thread::hardware_concurrency());
  std::printf("  MP3-only search   %7d rows %8.1f ms   1.00x  %8.1f ms   1.00x\n", mp3Rows, m * 1e3, cm * 1e3);
  std::printf("  every audio file  %7d rows %8.1f ms   %.3fx %8.1f ms   %.3fx", audioRows, a * 1e3, a / m, ca * 1e3,
              ca / cm);
  if (audioRows != mp3Rows && mp3Rows > 0)
    std::printf("   per row %.3fx wall, %.3fx processor", (a / audioRows) / (m / mp3Rows),
                (ca / audioRows) / (cm / mp3Rows));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string root = parent + "/tunevault-audio-XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string mp3 = root + "/mp3/", mixed = root + "/mixed/";
  ::mkdir(mp3.c_str(), 0755);
  ::mkdir(mixed.c_str(), 0755);
  std::printf("making the trees in %s ...\n", root.c_str());
  MakeTree(mp3, false);
  MakeTree(mixed, true);
  Compare("mp3", mp3);
  Compare("mixed", mixed);
  std::filesystem::remove_all(root);
  return 0;
}
