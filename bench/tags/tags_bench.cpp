// Times the scan with "Names from tags" against the same scan without it, on
// the same generated collection, warm cache, in the same run, and prints the
// ratio; the scan with names from tags against the same scan told not to
// read the files' audio properties; and the scan against its floor,
// bench/tags/treewalk.h's walk that opens, reads the first 4 KB of and
// closes every plain file (as build/bin/headfloor does), on 1, 2, 4, 8 and
// the machine's threads, taken at its fastest.
//
// The scan is the work `tunevault-cli scan --subdirs` does: the search, the
// sort by artist and the list's text; with tags, every MP3 file is opened and
// its tags read. The search calls the tag reader once per file on the thread
// that lists the file's folder; the reading of all the files' tags alone, on
// one thread and spread over the machine's threads, is timed too, which tells
// what the scan with tags costs where the folders are listed on several
// threads.
//
// The collection: 100 artists x 50 albums x 20 songs (100,000 MP3 files in
// 5,101 folders) plus a cover, a text file and a playlist per album. What is
// inside the MP3 files is modelled on a ripped and tagged collection:
//  - every file starts with an ID3v2.3 tag (artist, title, album, track,
//    year, genre, TagLib's 1 KiB of padding), its texts in ISO-8859-1, one
//    file in five in UTF-16;
//  - one file in five embeds a 30 KB cover picture in that tag;
//  - then four MPEG-1 Layer III frames, then silence up to a size of 2 to
//    10 MB (sparse, so the tree costs little disk space);
//  - three files in five end with an ID3v1 tag as well.
//
// Usage: tags_bench [parent folder]   (default: the temporary directory)
#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtools.h"
#include "listfile/songlist.h"
#include "scan/search.h"
#include "table/maintablestate.h"
#include "table/songtable.h"
#include "table/sortsongs.h"
#include "tags/songtags.h"
#include "tests/tags/taggedmp3.h"
#include "bench/tags/treewalk.h"

namespace {

constexpr int kArtists = 100;
constexpr int kAlbums = 50;
constexpr int kSongs = 20;
constexpr int kRuns = 5;

using benchtools::MakeSparseFile;
using benchtools::Median;
using benchtools::Seconds;

void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

class MakeSong {
 public:
  void operator()(const std::string& path, const std::string& artist, const std::string& title,
                  const std::string& album, int track) {
    const unsigned r = Next();
    const TagLib::String::Type encoding = r % 5 == 0 ? TagLib::String::UTF16 : TagLib::String::Latin1;
    TagLib::ID3v2::Tag tag;
    auto text = [&](const char* id, const std::string& value) {
      auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
      frame->setText(TagLib::String(value, TagLib::String::UTF8));
      tag.addFrame(frame);
    };
    text("TPE1", artist);
    text("TIT2", title);
    text("TALB", album);
    text("TRCK", std::to_string(track));
    text("TYER", std::to_string(1970 + static_cast<int>(r % 50)));
    text("TCON", "Rock");
    if ((r / 5) % 5 == 0) {
      auto* cover = new TagLib::ID3v2::AttachedPictureFrame;
      cover->setMimeType("image/jpeg");
      cover->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
      cover->setPicture(cover_);
      tag.addFrame(cover);
    }
    const TagLib::ByteVector rendered = tag.render(TagLib::ID3v2::v3);
    std::string bytes(rendered.data(), rendered.size());
    bytes += frames_;
    const off_t size = static_cast<off_t>(2000000 + Next() % 8000000);

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        ::ftruncate(fd, size) != 0)
      Fail(path);
    if ((r / 25) % 5 < 3) {
      TagLib::ID3v1::Tag v1;
      v1.setArtist(TagLib::String(artist, TagLib::String::UTF8));
      v1.setTitle(TagLib::String(title, TagLib::String::UTF8));
      const TagLib::ByteVector v1Bytes = v1.render();
      if (::pwrite(fd, v1Bytes.data(), v1Bytes.size(), size - 128) != 128) Fail(path);
    }
    ::close(fd);
  }

 private:
  unsigned Next() { return seed_ = seed_ * 1103515245u + 12345u; }

  unsigned seed_ = 12345;
  std::string frames_ = taggedmp3::Frames(4);
  TagLib::ByteVector cover_ = [] {
    TagLib::ByteVector picture(30000, '\0');
    unsigned s = 99;
    for (unsigned i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((s = s * 1103515245u + 12345u) >> 24);
    return picture;
  }();
};

void MakeTree(const std::string& root) {
  MakeSong song;
  benchtools::MakeAlbumTree(
      root, kArtists, kAlbums, 1, kSongs,
      [&](const std::string& folder, const std::string& artist, const std::string& album, int s) {
        const std::string title = "Song number " + std::to_string(s);
        song(folder + artist + " - " + title + (s % 7 == 0 ? ".MP3" : ".mp3"), artist, title, album, s);
      });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  // TAGS_BENCH_TREE names a tree made by an earlier run, kept for profiling.
  const char* kept = std::getenv("TAGS_BENCH_TREE");
  std::string root = kept != nullptr ? kept : parent + "/tunevault-tags-XXXXXX";
  if (kept == nullptr) {
    if (::mkdtemp(root.data()) == nullptr) Fail("mkdtemp");
    root += "/";
    std::printf("making the tree in %s ...\n", root.c_str());
    MakeTree(root);
  }

  int32_t rows = 0;
  size_t listBytes = 0;
  // The tag reader as the search calls it, and the same reader told to
  // leave the audio properties: what reading them costs.
  const tunevault::SongNamesFn namesOnly = [](int dirfd, const char* name, std::string& artist, std::string& title,
                                              int64_t* bytes, tunevault::AudioProperties*) {
    return tunevault::ReadSongTags(dirfd, name, artist, title, bytes, nullptr);
  };
  enum Names { kFromFileNames, kFromTags, kFromTagsOnly };
  auto scan = [&](Names from) {
    std::string current = root;
    std::vector<std::string> queue;
    tunevault::SongTable table(3);
    tunevault::MainTableState state;
    tunevault::SearchOptions options;
    options.subdirs = true;
    if (from == kFromTags) options.songNames = tunevault::ReadSongTags;
    if (from == kFromTagsOnly) options.songNames = namesOnly;
    if (tunevault::SearchFolders(current, queue, table, state, options) == tunevault::SearchResult::kFound)
      tunevault::SortSongRows(table, state.songCount, 0, false);
    listBytes = tunevault::SongListText(table, state.songCount, "", state.artistWidth).size();
    rows = state.songCount;
  };
  scan(kFromTags);  // warms the cache, the tags' blocks included

  // Every MP3 file's path, from a search that keeps them.
  std::vector<std::string> paths;
  {
    std::string current = root;
    std::vector<std::string> queue;
    tunevault::SongTable table(4);
    tunevault::MainTableState state;
    tunevault::SearchOptions options;
    options.subdirs = true;
    tunevault::SearchFolders(current, queue, table, state, options);
    for (int row = 1; row <= state.songCount; ++row) paths.push_back(table.CellText(3, row));
  }
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<int> named{0};
  auto readTags = [&](unsigned count) {
    named = 0;
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < count; ++t) {
      pool.emplace_back([&] {
        std::string artist, title;
        for (size_t i; (i = next.fetch_add(64)) < paths.size();)
          for (size_t j = i; j < std::min(i + 64, paths.size()); ++j)
            if (tunevault::ReadSongTags(AT_FDCWD, paths[j].c_str(), artist, title)) ++named;
      });
    }
    for (std::thread& thread : pool) thread.join();
  };

  const std::vector<unsigned> floorCounts{1, 2, 4, 8, threads};
  std::vector<std::vector<double>> tFloor(floorCounts.size());

  // Interleaved so that a change in the machine's load hits all alike.
  std::vector<double> tNames, tTags, tTagsOnly, tOne, tAll;
  for (int i = 0; i < kRuns; ++i) {
    tNames.push_back(Seconds([&] { scan(kFromFileNames); }));
    tTags.push_back(Seconds([&] { scan(kFromTags); }));
    tTagsOnly.push_back(Seconds([&] { scan(kFromTagsOnly); }));
    tOne.push_back(Seconds([&] { readTags(1); }));
    tAll.push_back(Seconds([&] { readTags(threads); }));
    for (size_t c = 0; c < floorCounts.size(); ++c)
      tFloor[c].push_back(Seconds([&] { treewalk::WalkTree(root, floorCounts[c], treewalk::ReadHead); }));
  }
  const double names = Median(tNames), tags = Median(tTags), tagsOnly = Median(tTagsOnly);
  std::printf("%d rows, %zu bytes of list (median of %d runs, warm cache, %ld CPUs)\n", rows, listBytes, kRuns,
              ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("scan, names from the file names   %8.1f ms   1.00x\n", names * 1e3);
  std::printf("scan, names from tags             %8.1f ms   %.2fx (%.1f us a file more)\n", tags * 1e3, tags / names,
              (tags - names) * 1e6 / std::max(rows, 1));
  std::printf("  the same without the properties %8.1f ms   %.2fx (the properties add %.0f%%)\n", tagsOnly * 1e3,
              tagsOnly / names, (tags / tagsOnly - 1) * 100);
  const double one = Median(tOne), all = Median(tAll);
  std::printf("tags alone, 1 thread              %8.1f ms   %.2fx (%d of %zu files named)\n", one * 1e3, one / names,
              named.load(), paths.size());
  std::printf("tags alone, %2u threads            %8.1f ms   %.2fx\n", threads, all * 1e3, all / names);
  std::printf("scan + tags on %2u threads         %8.1f ms   %.2fx (the scan with the reader on the listing threads)\n",
              threads, (names + all) * 1e3, (names + all) / names);
  size_t best = 0;
  for (size_t c = 0; c < floorCounts.size(); ++c)
    if (Median(tFloor[c]) < Median(tFloor[best])) best = c;
  const double floor = Median(tFloor[best]);
  std::printf("floor: open + read 4 KB + close  %8.1f ms on %u threads, its fastest (", floor * 1e3, floorCounts[best]);
  for (size_t c = 0; c < floorCounts.size(); ++c)
    std::printf("%s%u: %.1f", c == 0 ? "" : ", ", floorCounts[c], Median(tFloor[c]) * 1e3);
  std::printf(" ms)\n");
  std::printf("scan, names from tags / floor                 %.2fx (%.2fx without the properties)\n", tags / floor,
              tagsOnly / floor);

  if (kept == nullptr && std::getenv("TAGS_BENCH_KEEP") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return 0;
}
