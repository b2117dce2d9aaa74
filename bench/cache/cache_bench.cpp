// Times whole `tunevault-cli` runs over one generated collection of tagged
// MP3 files, warm file system cache, in the same run, and prints ratios:
//
//  - scan --subdirs --tags --format tsv of the unchanged tree with the scan
//    cache made by an earlier run, against scan --subdirs --format tsv (no
//    tags), which opens no file either: the goal is at most 1.1x;
//  - the same tags scan with an empty cache (which reads every file and
//    makes the cache), against the same scan without tags;
//  - after edits (tags rewritten with the size and modification time kept,
//    files added, removed and renamed), the tags scan with the cache kept
//    must write byte for byte what one with an empty cache writes;
//  - the bytes the cache takes a file (the goal: at most 300);
//  - `catalogue add` of the tree against `scan --subdirs --tags --audio
//    --format tsv` of it, with the cache kept and with an empty one: the
//    goal is at most 1.5x.
//
// The collection: 100 artists x 50 albums x 20 songs (100,000 files in
// 5,101 folders) plus a cover, a text file and a playlist per album; every
// file is sparse, 2 to 10 MB, with four MPEG frames at its start and an
// ID3v1 tag at its end.
//
// Usage: cache_bench [parent folder]   (default: the temporary directory)
// Environment: RUNS (default 5), the median of which is reported; KEEP set
// keeps the tree and the caches.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "tests/filebytes.h"

namespace {

std::string Field(std::string text, size_t size) {
  text.resize(size, '\0');
  return text;
}

void TaggedFile(const std::string& path, const std::string& artist, const std::string& title, off_t size) {
  benchtools::MakeSparseFile(path, size);
  const int fd = ::open(path.c_str(), O_WRONLY);
  std::string frame("\xFF\xFB\x90\x64", 4);
  frame.resize(417, '\0');
  const std::string head = frame + frame + frame + frame;
  const std::string tag = "TAG" + Field(title, 30) + Field(artist, 30) + Field("Album", 30) + "1999" + Field("", 30) +
                          std::string(1, '\x0c');
  if (fd < 0 || ::pwrite(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) ||
      ::pwrite(fd, tag.data(), tag.size(), size - 128) != 128) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

double RunMs(const std::vector<std::string>& args) {
  return 1000 * benchtools::Seconds([&] { benchtools::RunQuietly(args); });
}

template <typename Prepare>
double MedianMs(int runs, const std::vector<std::string>& args, Prepare&& prepare) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    prepare();
    times.push_back(RunMs(args));
  }
  return benchtools::Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int runs = std::getenv("RUNS") != nullptr ? std::atoi(std::getenv("RUNS")) : 5;
  std::string work = parent + "/tunevault-cache-bench-XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string tree = work + "/tree/";
  ::mkdir(tree.c_str(), 0755);
  std::fprintf(stderr, "cache_bench: making 100,000 tagged files in %s ...\n", tree.c_str());
  benchtools::MakeAlbumTree(tree, 100, 50, 1, 20, [](const std::string& folder, const std::string& artist,
                                                      const std::string& album, int s) {
    const std::string title = "Song " + std::to_string(s) + " of " + album;
    TaggedFile(folder + std::to_string(s) + " - " + title + ".mp3", artist, title, (2 + s % 9) << 20);
  });
  sleep(1);  // the cache keeps no file changed a moment before a scan

  const std::string cli = TUNEVAULT_CLI_PATH;
  const std::string cache = work + "/cache", empty = work + "/empty";
  const std::string out = work + "/out.tsv";
  const std::vector<std::string> plain{cli, "scan", "--subdirs", "--format", "tsv", "--output", out, tree};
  const std::vector<std::string> tags{cli, "scan", "--subdirs", "--tags", "--format", "tsv", "--output", out, tree};
  const auto useCache = [&](const std::string& folder) { ::setenv("XDG_CACHE_HOME", folder.c_str(), 1); };

  useCache(cache);
  benchtools::RunQuietly(tags);  // makes the cache and warms the file system's
  const double plainMs = MedianMs(runs, plain, [] {});
  const double keptMs = MedianMs(runs, tags, [] {});
  const double emptyMs = MedianMs(runs, tags, [&] {
    std::filesystem::remove_all(empty);
    useCache(empty);
  });
  useCache(cache);
  const std::string cacheFile = cache + "/tunevault/scan-cache.sqlite";
  benchtools::RunQuietly({"sqlite3", cacheFile, "PRAGMA wal_checkpoint(TRUNCATE);"});
  const auto cacheBytes = std::filesystem::file_size(cacheFile);

  std::printf("scan --tags, unchanged tree, cache kept: %.0f ms; scan without tags: %.0f ms (kept/plain %.2f, goal 1.1)\n",
              keptMs, plainMs, keptMs / plainMs);
  std::printf("scan --tags, empty cache: %.0f ms (empty/plain %.2f; kept/empty %.2f)\n", emptyMs, emptyMs / plainMs,
              keptMs / emptyMs);
  std::printf("the cache takes %.0f bytes a file (goal 300)\n", static_cast<double>(cacheBytes) / 100000.0);

  // Adding the tree as a disk of the catalogue (every audio file, tags and
  // identities) against the tags scan of every audio file as tsv, with the
  // cache kept and with an empty one.
  const std::vector<std::string> audio{cli, "scan", "--subdirs", "--tags", "--audio", "--format", "tsv", "--output", out,
                                       tree};
  const std::vector<std::string> add{cli, "catalogue", "add", tree};
  const std::string data = work + "/data";
  const auto freshCatalogue = [&] {
    std::filesystem::remove_all(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  };
  useCache(cache);
  const double audioKeptMs = MedianMs(runs, audio, [] {});
  const double addKeptMs = MedianMs(runs, add, freshCatalogue);
  const auto emptyCache = [&] {
    std::filesystem::remove_all(empty);
    useCache(empty);
  };
  const double audioEmptyMs = MedianMs(runs, audio, emptyCache);
  const double addEmptyMs = MedianMs(runs, add, [&] {
    emptyCache();
    freshCatalogue();
  });
  useCache(cache);
  std::printf("catalogue add, cache kept: %.0f ms; scan --tags --audio --format tsv: %.0f ms (add/scan %.2f, goal 1.5)\n",
              addKeptMs, audioKeptMs, addKeptMs / audioKeptMs);
  std::printf("catalogue add, empty cache: %.0f ms; scan --tags --audio --format tsv: %.0f ms (add/scan %.2f)\n",
              addEmptyMs, audioEmptyMs, addEmptyMs / audioEmptyMs);

  // Edits: tags rewritten with size and times kept, files added, removed
  // and renamed; then a scan with the cache kept and one with none.
  for (int a = 0; a < 100; a += 7) {
    const std::string folder = tree + "Artist " + std::to_string(a) + "/Album no. 3/";
    const std::string edited = folder + "5 - Song 5 of Album no. 3.mp3";
    struct stat before{};
    ::stat(edited.c_str(), &before);
    TaggedFile(edited, "Edited Artist", "Edited Title", before.st_size);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, edited.c_str(), times, 0);
    TaggedFile(folder + "99 - Added.mp3", "Added", "Song", 3 << 20);
    std::filesystem::remove(folder + "6 - Song 6 of Album no. 3.mp3");
    std::filesystem::rename(folder + "7 - Song 7 of Album no. 3.mp3", folder + "7 - Renamed.mp3");
  }
  sleep(1);
  benchtools::RunQuietly(tags);
  const std::string kept = ReadWholeFile(out);
  std::filesystem::remove_all(empty);
  useCache(empty);
  benchtools::RunQuietly(tags);
  const std::string fresh = ReadWholeFile(out);
  std::printf("after edits, cache kept and empty cache write %s (%zu bytes)\n",
              kept == fresh ? "the same bytes" : "DIFFERENT BYTES", kept.size());
  if (std::getenv("KEEP") == nullptr) std::filesystem::remove_all(work);
  return kept == fresh ? 0 : 1;
}
