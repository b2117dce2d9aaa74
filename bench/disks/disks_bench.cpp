// Times the catalogue against its peers on 1,000,000 made-up songs on ten
// disks, in the same run, warm cache, and prints the ratios:
//
//  - opening the whole catalogue into one side (CatalogueSide::Open: the
//    SQLite file read, every record unpacked, a list a disk) against
//    reading the same songs from the ten disks' song lists (ReadSideLists);
//    the goal is at most 1.5x;
//  - `tunevault-cli find TEXT --catalogue` against `tunevault-cli find TEXT`
//    over the ten song lists: the same find, so the catalogue should cost
//    no more than its reading.
//
// Usage: disks_bench [parent folder]   (default: the temporary directory)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogueside.h"
#include "compare/readsidelists.h"
#include "listfile/songlist.h"

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string work = parent + "/tunevault-disks-bench-XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) return 1;
  const std::string data = work + "/data";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  const std::string file = data + "/tunevault/catalogue.sqlite";

  constexpr int kDisks = 10, kSongs = 100000;
  tunevault::Catalogue catalogue;
  if (!catalogue.Open(file).ok()) return 1;
  std::vector<std::string> lists;
  double addSeconds = 0;
  for (int d = 0; d < kDisks; ++d) {
    std::vector<tunevault::CatalogueSong> songs(kSongs);
    for (int s = 0; s < kSongs; ++s) {
      tunevault::CatalogueSong& song = songs[static_cast<size_t>(s)];
      const std::string artist = "Artist " + std::to_string((s * 7 + d) % 5000);
      song.song = "Song number " + std::to_string(s) + " of disk " + std::to_string(d);
      song.artist = artist + " ";
      song.path = artist + "/Album " + std::to_string(s % 13) + "/" + std::to_string(s % 20) + " - " + song.song + ".mp3";
      song.identity = {64769, static_cast<uint64_t>(1000000 + s), 4000000 + s, 1600000000000000000, 1600000000000000000};
      song.properties.codec = tunevault::AudioCodec::kMp3;
      song.properties.bitrate = 320;
      song.properties.sampleRate = 44100;
      song.properties.durationMs = 201000;
    }
    tunevault::DiskFacts disk;
    disk.label = "Disk " + std::to_string(d);
    disk.uuid = disk.folder = "/media/disk" + std::to_string(d);
    disk.uuidIsFolder = true;
    disk.songs = kSongs;
    addSeconds += benchtools::Seconds([&] { catalogue.AddDisk(disk, songs); });
    // The same songs as the song list a scan of the disk would have saved.
    const tunevault::NamedList list = tunevault::DiskList(disk, songs);
    lists.push_back(work + "/disk" + std::to_string(d) + ".txt");
    tunevault::WriteCompareList(lists.back(), list.entries, list.width);
  }
  std::printf("kept 1,000,000 songs on 10 disks in %.0f ms; the file takes %.0f bytes a song\n", addSeconds * 1000,
              static_cast<double>(std::filesystem::file_size(file)) / 1e6);

  const double openSeconds = benchtools::BestSeconds(
      [&] {
        tunevault::Catalogue reading;
        tunevault::CatalogueSide side;
        if (!reading.Open(file).ok() || !side.Open(reading).ok() || side.size() != 1000000u) std::exit(1);
      },
      3);
  const double listSeconds = benchtools::BestSeconds(
      [&] {
        tunevault::SideLists side;
        std::string failed;
        if (!tunevault::ReadSideLists(lists, side, failed).ok() || side.size() != 1000000u) std::exit(1);
      },
      3);
  std::printf("open the catalogue into a side: %.0f ms; read the same songs' lists: %.0f ms (catalogue/lists %.2f, goal 1.5)\n",
              openSeconds * 1000, listSeconds * 1000, openSeconds / listSeconds);

  const std::string cli = TUNEVAULT_CLI_PATH;
  std::vector<std::string> findLists{cli, "find", "number 4242"};
  findLists.insert(findLists.end(), lists.begin(), lists.end());
  const std::vector<std::string> findCatalogue{cli, "find", "number 4242", "--catalogue"};
  const double findListsMs = 1000 * benchtools::BestSeconds([&] { benchtools::RunQuietly(findLists); }, 3);
  const double findCatalogueMs = 1000 * benchtools::BestSeconds([&] { benchtools::RunQuietly(findCatalogue); }, 3);
  std::printf("find --catalogue: %.0f ms; find over the lists: %.0f ms (catalogue/lists %.2f)\n", findCatalogueMs,
              findListsMs, findCatalogueMs / findListsMs);
  if (std::getenv("KEEP") == nullptr) std::filesystem::remove_all(work);
  return 0;
}
