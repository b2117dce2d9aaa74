// Times reading the audio properties with the names of a tags scan against
// the names alone, on files the size of real songs, in the same run, warm
// cache, on several thread counts; and reads the same files with what a user
// would run instead to learn a file's codec, bitrate and length: ffprobe
// (one process a file, as many at once as the machine has threads),
// mediainfo (as many at once, a hundred files each) and a pool of mutagen
// processes, in files per second.
//
// The files: four minutes of pink noise encoded once per kind by ffmpeg,
// tagged by it with artist, title, album and track: MP3 at VBR quality 2 and
// at 320 kbit/s CBR, FLAC, AAC in M4A with its moov atom after the audio
// (as ffmpeg writes it) and before it (faststart), Ogg Vorbis and Opus.
// Each song of the tree is a sparse copy of one of those: the first and
// the last 128 KB of its bytes, with the same size and nothing written in
// between, so the headers at both ends (where the readers look) are a real
// song's, while the tree takes little disk space.
//
// Usage: properties_bench [parent folder]   (default: the temporary directory)
// PROPERTIES_BENCH_TREE=folder reuses a tree made by an earlier run (kept
// with PROPERTIES_BENCH_KEEP=1).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtools.h"
#include "bench/tags/treewalk.h"
#include "tags/audiotags.h"

namespace {

constexpr int kCopies = 1000;  // songs of each kind
constexpr long kEndBytes = 128 * 1024;
constexpr int kRuns = 7;

struct Kind {
  const char* name;
  const char* extension;
  std::vector<std::string> ffmpeg;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"mp3-vbr", "mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
      {"mp3-cbr", "mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}},
      {"flac", "flac", {"-c:a", "flac", "-sample_fmt", "s16"}},
      {"m4a", "m4a", {"-c:a", "aac", "-b:a", "256k"}},
      {"m4a-faststart", "m4a", {"-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart"}},
      {"vorbis", "ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
      {"opus", "opus", {"-c:a", "libopus", "-b:a", "128k"}},
  };
  return kinds;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of `whole`'s size holding its first and last kEndBytes.
void WriteEnds(const std::string& path, const std::string& whole) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const size_t end = std::min<size_t>(whole.size(), kEndBytes);
  const size_t tail = std::min<size_t>(whole.size(), kEndBytes);
  bool ok = fd >= 0 && ::pwrite(fd, whole.data(), end, 0) == static_cast<ssize_t>(end) &&
            ::pwrite(fd, whole.data() + whole.size() - tail, tail, static_cast<off_t>(whole.size() - tail)) ==
                static_cast<ssize_t>(tail);
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (!ok) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

void MakeTree(const std::string& root) {
  for (const Kind& kind : Kinds()) {
    const std::string base = root + "base-" + kind.name + "." + kind.extension;
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "anoisesrc=d=240:c=pink:a=0.1:r=44100", "-ac", "2"};
    command.insert(command.end(), kind.ffmpeg.begin(), kind.ffmpeg.end());
    command.insert(command.end(), {"-metadata", "artist=Artist of the bench", "-metadata", "title=A title",
                                   "-metadata", "album=The album of the bench", "-metadata", "track=7/12", base});
    benchtools::RunQuietly(command);
    const std::string bytes = ReadFile(base);
    ::unlink(base.c_str());
    const std::string folder = root + kind.name + "/";
    ::mkdir(folder.c_str(), 0755);
    for (int copy = 0; copy < kCopies; ++copy)
      WriteEnds(folder + "Artist - Song " + std::to_string(copy) + "." + kind.extension, bytes);
    std::fprintf(stderr, "  %s: %zu bytes a song\n", kind.name, bytes.size());
  }
}

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const char* kept = std::getenv("PROPERTIES_BENCH_TREE");
  std::string root = kept != nullptr ? kept : parent + "/tunevault-properties-XXXXXX";
  if (kept == nullptr) {
    if (::mkdtemp(root.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    root += "/";
    std::printf("making the tree in %s ...\n", root.c_str());
    std::fflush(stdout);
    MakeTree(root);
  }
  if (root.back() != '/') root += '/';

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<unsigned> counts = {1, 4, 8};
  if (cores > 8) counts.push_back(cores);
  std::atomic<long> files{0}, read{0};
  auto floor = [&](unsigned threads) { treewalk::WalkTree(root, threads, treewalk::ReadHead); };
  auto tags = [&](unsigned threads, bool properties) {
    read = 0;
    treewalk::WalkTree(root, threads, [&](int dirfd, const char* name) {
      std::string artist, title;
      tunevault::AudioProperties found;
      tunevault::ReadAudioTags(dirfd, name, artist, title, nullptr, properties ? &found : nullptr);
      if (found.durationMs > 0) ++read;
    });
  };
  // Warms the cache and counts the files.
  treewalk::WalkTree(root, cores, [&](int dirfd, const char* name) {
    treewalk::ReadHead(dirfd, name);
    ++files;
  });
  tags(cores, true);

  // Interleaved, so that a change in the machine's load hits all alike.
  std::map<unsigned, std::vector<double>> tFloor, tNames, tProps;
  for (int run = 0; run < kRuns; ++run) {
    for (const unsigned count : counts) {
      tFloor[count].push_back(benchtools::Seconds([&] { floor(count); }));
      tNames[count].push_back(benchtools::Seconds([&] { tags(count, false); }));
      tProps[count].push_back(benchtools::Seconds([&] { tags(count, true); }));
    }
  }
  double load = 0;
  if (FILE* loadavg = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(loadavg, "%lf", &load) != 1) load = 0;
    std::fclose(loadavg);
  }
  tags(cores, true);
  std::printf("%ld songs, %ld with a length (median and fastest of %d runs, warm cache, %u CPUs, load %.1f)\n",
              files.load(), read.load(), kRuns, cores, load);
  std::printf("threads   floor (open, read 4 KB)   names from tags      names and properties   properties add\n");
  for (const unsigned count : counts) {
    const double f = benchtools::Median(tFloor[count]), n = benchtools::Median(tNames[count]);
    const double p = benchtools::Median(tProps[count]);
    const double nBest = *std::min_element(tNames[count].begin(), tNames[count].end());
    const double pBest = *std::min_element(tProps[count].begin(), tProps[count].end());
    std::printf("%5u     %8.1f ms               %8.1f ms          %8.1f ms            %+.0f%% (fastest %+.0f%%)\n", count,
                f * 1e3, n * 1e3, p * 1e3, (p / n - 1) * 100, (pBest / nBest - 1) * 100);
  }

  // Kind by kind: Tunevault's properties on all threads, and the peers.
  const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const bool mutagen = std::system((python + " -c 'import mutagen' >/dev/null 2>&1").c_str()) == 0;
  const bool ffprobe = Have("ffprobe"), mediainfo = Have("mediainfo");
  std::printf("\nfiles per second   Tunevault (%u thr)   ffprobe (x%u)        mediainfo (x%u)      mutagen (pool of %u)\n",
              cores, cores, cores, cores);
  for (const Kind& kind : Kinds()) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(root + kind.name)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<double> ours;
    for (int run = 0; run < kRuns; ++run) {
      ours.push_back(benchtools::Seconds([&] {
        std::atomic<size_t> next{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < cores; ++t)
          pool.emplace_back([&] {
            std::string artist, title;
            tunevault::AudioProperties found;
            for (size_t i; (i = next.fetch_add(16)) < paths.size();)
              for (size_t j = i; j < std::min(i + 16, paths.size()); ++j)
                tunevault::ReadAudioTags(AT_FDCWD, paths[j].c_str(), artist, title, nullptr, &found);
          });
        for (std::thread& thread : pool) thread.join();
      }));
    }
    const double rate = static_cast<double>(paths.size()) / benchtools::Median(ours);
    // The peers read a part of the files: ffprobe starts a process a file.
    const auto listOf = [&](size_t every, const std::string& name) {
      std::ofstream out(name);
      size_t count = 0;
      for (size_t i = 0; i < paths.size(); i += every, ++count) out << paths[i] << '\n';
      return static_cast<double>(count);
    };
    const std::string list = root + "list-" + kind.name + ".txt", all = root + "all-" + kind.name + ".txt";
    const double some = listOf(4, list), every = listOf(1, all);
    auto timed = [&](const std::string& command, double count) {
      return count / benchtools::Seconds([&] {
               if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
             });
    };
    const std::string cpus = std::to_string(cores);
    const double fp = ffprobe ? timed("xargs -d '\\n' -P " + cpus +
                                          " -n 1 ffprobe -v quiet -show_entries "
                                          "stream=codec_name,sample_rate,bit_rate,bits_per_raw_sample,duration "
                                          "-of csv <" + list + " >/dev/null 2>&1",
                                      some)
                              : 0;
    const double mi = mediainfo ? timed("xargs -d '\\n' -P " + cpus +
                                            " -n 100 mediainfo "
                                            "'--Inform=Audio;%Format%|%BitRate%|%SamplingRate%|%BitDepth%|%Duration%\\n' <" +
                                            list + " >/dev/null 2>&1",
                                        some)
                                : 0;
    const std::string script =
        python + " -c 'import sys, mutagen, multiprocessing\n"
        "def info(p):\n"
        "    try:\n"
        "        f = mutagen.File(p)\n"
        "        return (f.info.length, f.info.bitrate, f.info.sample_rate) if f is not None else None\n"
        "    except Exception:\n"
        "        return None\n"
        "paths = open(sys.argv[1]).read().split(\"\\n\")[:-1]\n"
        "with multiprocessing.Pool(" + cpus + ") as pool:\n"
        "    sys.stdout.write(\"\".join(str(n) for n in pool.imap(info, paths, 32)))\n' ";
    const double mu = mutagen ? timed(script + all + " >/dev/null", every) : 0;
    std::printf("%-14s %9.0f          %9.0f (%4.0fx)   %9.0f (%4.0fx)   %9.0f (%4.0fx)\n", kind.name, rate, fp,
                fp > 0 ? rate / fp : 0, mi, mi > 0 ? rate / mi : 0, mu, mu > 0 ? rate / mu : 0);
    std::fflush(stdout);
    ::unlink(list.c_str());
    ::unlink(all.c_str());
  }

  if (kept == nullptr && std::getenv("PROPERTIES_BENCH_KEEP") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return 0;
}
