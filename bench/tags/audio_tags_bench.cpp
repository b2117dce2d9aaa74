// Times reading the names from the tags of a mixed collection against the
// floor of any scan that opens every file, in the same run, warm cache, on
// several thread counts, and reads the same collection with what a user
// would otherwise run to list artist and title, format by format.
//
// The collection: 250 artists x 20 albums x 20 songs (100,000 files), each
// album of one format, a fifth each MP3, FLAC, M4A, Ogg Vorbis and Opus.
// One short file per format is encoded by ffmpeg; every song is a copy of
// it tagged by TagLib with its artist, title, album, track, year and genre
// (an ID3v2 tag, a Vorbis comment or MP4 items), and one album in five
// embeds a 30 KB cover in every song (an ID3v2 picture frame, a FLAC
// picture block, an MP4 covr item, a picture field in the Ogg comment). Half
// the M4A files keep their moov atom after the audio, as ffmpeg writes it.
//
// Both sides walk the tree the same way (bench/tags/treewalk.h): the floor
// opens, reads the first 4 KB of and closes each file (as bench/headfloor
// does); the tags side calls ReadAudioTags on it.
//
// The peers, run when installed: a mutagen script on a pool of as many
// processes as the machine has threads, mediainfo (as many at once, a few
// hundred files each), and exiftool -fast (one process), each over the same
// 2,000 files of each format (mutagen: all of them), in files per second.
//
// Usage: audio_tags_bench [parent folder]   (default: the temporary directory)
// AUDIO_BENCH_TREE=folder reuses a tree made by an earlier run (kept with
// AUDIO_BENCH_KEEP=1).
#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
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

constexpr int kArtists = 250;
constexpr int kAlbums = 20;
constexpr int kSongs = 20;
constexpr int kRuns = 5;
const char* const kFormats[] = {"mp3", "flac", "m4a", "ogg", "opus"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

TagLib::FLAC::Picture* FlacPicture(const TagLib::ByteVector& cover) {
  auto* picture = new TagLib::FLAC::Picture;
  picture->setMimeType("image/jpeg");
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setData(cover);
  return picture;
}

void Tag(const std::string& path, const std::string& format, const std::string& artist, const std::string& title,
         const std::string& album, int track, int year, const TagLib::ByteVector* cover) {
  const TagLib::String a(artist, TagLib::String::UTF8), t(title, TagLib::String::UTF8), b(album, TagLib::String::UTF8);
  auto basic = [&](TagLib::Tag* tag) {
    tag->setArtist(a);
    tag->setTitle(t);
    tag->setAlbum(b);
    tag->setTrack(static_cast<unsigned>(track));
    tag->setYear(static_cast<unsigned>(year));
    tag->setGenre("Rock");
  };
  bool saved = false;
  if (format == "mp3") {
    TagLib::MPEG::File file(path.c_str(), false);
    basic(file.ID3v2Tag(true));
    if (cover != nullptr) {
      auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
      frame->setMimeType("image/jpeg");
      frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
      frame->setPicture(*cover);
      file.ID3v2Tag()->addFrame(frame);
    }
    saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3);
  } else if (format == "flac") {
    TagLib::FLAC::File file(path.c_str(), false);
    basic(file.xiphComment(true));
    if (cover != nullptr) file.addPicture(FlacPicture(*cover));
    saved = file.save();
  } else if (format == "m4a") {
    TagLib::MP4::File file(path.c_str(), false);
    basic(file.tag());
    if (cover != nullptr) {
      TagLib::MP4::CoverArtList covers;
      covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, *cover));
      file.tag()->setItem("covr", TagLib::MP4::Item(covers));
    }
    saved = file.save();
  } else {
    std::unique_ptr<TagLib::File> file;
    TagLib::Ogg::XiphComment* comment = nullptr;
    if (format == "ogg") {
      auto* vorbis = new TagLib::Ogg::Vorbis::File(path.c_str(), false);
      comment = vorbis->tag();
      file.reset(vorbis);
    } else {
      auto* opus = new TagLib::Ogg::Opus::File(path.c_str(), false);
      comment = opus->tag();
      file.reset(opus);
    }
    basic(comment);
    if (cover != nullptr) comment->addPicture(FlacPicture(*cover));
    saved = file->save();
  }
  if (!saved) {
    std::fprintf(stderr, "cannot tag %s\n", path.c_str());
    std::exit(1);
  }
}

void MakeTree(const std::string& root) {
  std::map<std::string, std::string> bases;
  for (const char* format : kFormats) {
    const std::string base = root + "base." + format;
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=22050:duration=0.5"};
    const std::string f = format;
    if (f == "mp3") command.insert(command.end(), {"-c:a", "libmp3lame"});
    if (f == "m4a") command.insert(command.end(), {"-c:a", "aac"});
    if (f == "ogg") command.insert(command.end(), {"-c:a", "libvorbis"});
    if (f == "opus") command.insert(command.end(), {"-c:a", "libopus"});
    command.push_back(base);
    benchtools::RunQuietly(command);
    bases[f] = ReadFile(base);
    ::unlink(base.c_str());
  }
  {
    const std::string base = root + "faststart.m4a";
    WriteFile(root + "moovlast.m4a", bases["m4a"]);
    benchtools::RunQuietly({"ffmpeg", "-v", "error", "-y", "-i", root + "moovlast.m4a", "-c", "copy", "-movflags",
                            "+faststart", base});
    bases["m4a-faststart"] = ReadFile(base);
    ::unlink(base.c_str());
    ::unlink((root + "moovlast.m4a").c_str());
  }
  TagLib::ByteVector cover(30000, '\0');
  unsigned s = 99;
  for (unsigned i = 0; i < cover.size(); ++i) cover[i] = static_cast<char>((s = s * 1103515245u + 12345u) >> 24);
  int album = 0;
  for (int a = 0; a < kArtists; ++a) {
    const std::string artist = "Artist number " + std::to_string(a);
    ::mkdir((root + artist).c_str(), 0755);
    for (int b = 0; b < kAlbums; ++b, ++album) {
      const std::string format = kFormats[album % 5];
      const bool covered = (album / 5) % 5 == 0;
      const std::string albumName = "Album no. " + std::to_string(b);
      const std::string folder = root + artist + "/" + albumName + "/";
      ::mkdir(folder.c_str(), 0755);
      const std::string& base = format == "m4a" && (album / 5) % 2 == 0 ? bases["m4a-faststart"] : bases[format];
      for (int song = 1; song <= kSongs; ++song) {
        const std::string title = "Song title number " + std::to_string(song);
        const std::string path = folder + std::to_string(song) + " - " + title + "." + format;
        WriteFile(path, base);
        Tag(path, format, artist, title, albumName, song, 1970 + album % 50, covered ? &cover : nullptr);
      }
    }
    if (a % 25 == 24) std::fprintf(stderr, "  %d of %d artists\n", a + 1, kArtists);
  }
}

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const char* kept = std::getenv("AUDIO_BENCH_TREE");
  std::string root = kept != nullptr ? kept : parent + "/tunevault-audio-XXXXXX";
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
  std::vector<unsigned> counts = {1, 2, 4, 8};
  if (cores > 8) counts.push_back(cores);
  std::atomic<long> files{0}, named{0};
  auto floor = [&](unsigned threads) { treewalk::WalkTree(root, threads, treewalk::ReadHead); };
  // The names alone, or with the audio properties, as a tags scan reads them.
  auto tags = [&](unsigned threads, bool properties = false) {
    named = 0;
    treewalk::WalkTree(root, threads, [&](int dirfd, const char* name) {
      std::string artist, title;
      tunevault::AudioProperties read;
      if (tunevault::ReadAudioTags(dirfd, name, artist, title, nullptr, properties ? &read : nullptr)) ++named;
    });
  };
  // Warms the cache, the tags' blocks included, and counts the files.
  treewalk::WalkTree(root, cores, [&](int dirfd, const char* name) {
    treewalk::ReadHead(dirfd, name);
    ++files;
  });
  tags(cores);

  // Interleaved so that a change in the machine's load hits both alike.
  std::map<unsigned, std::vector<double>> tFloor, tTags, tProps;
  for (int run = 0; run < kRuns; ++run) {
    for (const unsigned count : counts) {
      tFloor[count].push_back(benchtools::Seconds([&] { floor(count); }));
      tTags[count].push_back(benchtools::Seconds([&] { tags(count); }));
      tProps[count].push_back(benchtools::Seconds([&] { tags(count, true); }));
    }
  }
  double load = 0;
  if (FILE* loadavg = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(loadavg, "%lf", &load) != 1) load = 0;
    std::fclose(loadavg);
  }
  std::printf("%ld files, %ld named from tags (median of %d runs, warm cache, %u CPUs, load %.1f)\n", files.load(),
              named.load(), kRuns, cores, load);
  double bestFloor = 0, bestTags = 0;
  unsigned bestFloorCount = 0, bestTagsCount = 0;
  std::printf("threads   floor (open, read 4 KB, close)   tags            tags/floor   tags + properties\n");
  for (const unsigned count : counts) {
    const double f = benchtools::Median(tFloor[count]), t = benchtools::Median(tTags[count]);
    const double p = benchtools::Median(tProps[count]);
    std::printf("%5u     %8.1f ms                      %8.1f ms     %.2fx        %8.1f ms (%.2fx the tags)\n", count,
                f * 1e3, t * 1e3, t / f, p * 1e3, p / t);
    if (bestFloorCount == 0 || f < bestFloor) bestFloor = f, bestFloorCount = count;
    if (bestTagsCount == 0 || t < bestTags) bestTags = t, bestTagsCount = count;
  }
  std::printf("best: floor %.1f ms on %u threads, tags %.1f ms on %u threads: %.2fx the floor\n", bestFloor * 1e3,
              bestFloorCount, bestTags * 1e3, bestTagsCount, bestTags / bestFloor);

  // Format by format: Tunevault on the best thread count, and the peers.
  std::map<std::string, std::vector<std::string>> byFormat;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    byFormat[path.substr(path.rfind('.') + 1)].push_back(path);
  }
  const std::string lists = root + "../" + std::filesystem::path(root.substr(0, root.size() - 1)).filename().string();
  // The system's Python, where the distribution's mutagen is, before any
  // other on PATH.
  const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const bool mutagen = std::system((python + " -c 'import mutagen' >/dev/null 2>&1").c_str()) == 0;
  const bool mediainfo = Have("mediainfo"), exiftool = Have("exiftool");
  std::printf("\nfiles per second   Tunevault (%u thr)   mutagen (pool of %u)   mediainfo (x%u)   exiftool -fast\n",
              bestTagsCount, cores, cores);
  for (const char* format : kFormats) {
    std::vector<std::string>& paths = byFormat[format];
    std::sort(paths.begin(), paths.end());
    std::vector<double> tv;
    for (int run = 0; run < kRuns; ++run) {
      tv.push_back(benchtools::Seconds([&] {
        std::atomic<size_t> next{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < bestTagsCount; ++t)
          pool.emplace_back([&] {
            std::string artist, title;
            for (size_t i; (i = next.fetch_add(64)) < paths.size();)
              for (size_t j = i; j < std::min(i + 64, paths.size()); ++j)
                tunevault::ReadAudioTags(AT_FDCWD, paths[j].c_str(), artist, title);
          });
        for (std::thread& thread : pool) thread.join();
      }));
    }
    const double ours = static_cast<double>(paths.size()) / benchtools::Median(tv);
    const std::string all = lists + "-" + format + "-all.txt", some = lists + "-" + format + "-some.txt";
    {
      std::ofstream a(all), s(some);
      for (size_t i = 0; i < paths.size(); ++i) {
        a << paths[i] << '\n';
        if (i % (paths.size() / 2000 + 1) == 0) s << paths[i] << '\n';
      }
    }
    const double someCount = static_cast<double>((paths.size() + paths.size() / 2000) / (paths.size() / 2000 + 1));
    auto rate = [&](const std::string& command, double count) {
      return count / benchtools::Seconds([&] {
               if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
             });
    };
    char peers[200];
    const std::string mutagenScript =
        python + " -c 'import sys, mutagen, multiprocessing\n"
        "def names(p):\n"
        "    try:\n"
        "        f = mutagen.File(p, easy=True)\n"
        "        return (f.get(\"artist\"), f.get(\"title\")) if f is not None and f.tags is not None else None\n"
        "    except Exception:\n"
        "        return None\n"
        "paths = open(sys.argv[1]).read().split(\"\\n\")[:-1]\n"
        "with multiprocessing.Pool(" + std::to_string(cores) + ") as pool:\n"
        "    sys.stdout.write(\"\".join(str(n) for n in pool.imap(names, paths, 64)))\n' ";
    const double m = mutagen ? rate(mutagenScript + all + " >/dev/null", static_cast<double>(paths.size())) : 0;
    const double mi = mediainfo ? rate("xargs -d '\\n' -P " + std::to_string(cores) +
                                           " -n 150 mediainfo '--Inform=General;%Performer%|%Title%\\n' <" + some +
                                           " >/dev/null 2>&1",
                                       someCount)
                                : 0;
    const double e = exiftool ? rate("exiftool -fast -q -q -Artist -Title -@ " + some + " >/dev/null 2>&1", someCount)
                              : 0;
    std::snprintf(peers, sizeof peers, "%-6s %9.0f            %9.0f (%.0fx)      %9.0f (%.0fx)   %9.0f (%.0fx)", format,
                  ours, m, m > 0 ? ours / m : 0, mi, mi > 0 ? ours / mi : 0, e, e > 0 ? ours / e : 0);
    std::printf("%s\n", peers);
    std::fflush(stdout);
    ::unlink(all.c_str());
    ::unlink(some.c_str());
  }

  if (kept == nullptr && std::getenv("AUDIO_BENCH_KEEP") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return 0;
}
