// Times the catalogue against its peers on 1,000,000 made-up songs on ten
// disks, in the same run, warm cache, and prints the ratios:
//
//  - opening the whole catalogue into one side (CatalogueSide::Open: the
//    SQLite file read, every record unpacked, a list a disk) against
//    reading the same songs back from the catalogue's tsv export, as a side
//    of one list a disk (ReadSideLists): the goal is at most 1.5x; and
//    against reading the ten disks' song lists;
//  - `tunevault-cli find TEXT --catalogue` against `rg -iF TEXT` over the
//    ten song lists (the goal: at most rg's time) and against
//    `tunevault-cli find TEXT` over them, each writing what it finds to a
//    file;
//  - finding while typing in the catalogue's side as a window's find field
//    does (RowFilter: every text folded once, then each keystroke): the
//    slowest keystroke, against the goal of 50 ms.
//
// Usage: disks_bench [parent folder]   (default: the temporary directory)
// Environment: RUNS (default 5), the median of which is reported; KEEP set
// keeps the catalogue, the lists and the export.
#include <unistd.h>

#include <algorithm>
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
#include "table/rowfilter.h"
#include "table/songtable.h"

namespace {

// The median time of `runs` runs of a program, its output into `out` (as a
// user who keeps what it finds would), its errors nowhere.
double MedianMs(int runs, std::vector<std::string> args, const std::string& out) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    times.push_back(1000 * benchtools::Seconds([&] { benchtools::RunQuietly(args, out, true); }));
  }
  return benchtools::Median(times);
}

}  // namespace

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

  const int runs = std::getenv("RUNS") != nullptr ? std::atoi(std::getenv("RUNS")) : 5;
  // The catalogue's tsv export, as `catalogue export --format tsv` writes it.
  const std::string exported = work + "/export.tsv";
  {
    tunevault::Catalogue reading;
    tunevault::CatalogueSide side;
    FILE* out = std::fopen(exported.c_str(), "w");
    if (out == nullptr || !reading.Open(file).ok() || !side.Open(reading).ok()) return 1;
    side.WriteAll(tunevault::ExportFormat::kTsv, [out](std::string_view bytes) {
      return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() ? 0 : 1;
    });
    std::fclose(out);
  }
  const auto medianMs = [runs](auto&& timed) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) times.push_back(1000 * benchtools::Seconds(timed));
    return benchtools::Median(times);
  };
  const double openMs = medianMs([&] {
    tunevault::Catalogue reading;
    tunevault::CatalogueSide side;
    if (!reading.Open(file).ok() || !side.Open(reading).ok() || side.size() != 1000000u) std::exit(1);
  });
  const double exportMs = medianMs([&] {
    tunevault::SideLists side;
    std::string failed;
    if (!tunevault::ReadSideLists({exported}, side, failed).ok() || side.size() != 1000000u || side.ListCount() != 10)
      std::exit(1);
  });
  const double listMs = medianMs([&] {
    tunevault::SideLists side;
    std::string failed;
    if (!tunevault::ReadSideLists(lists, side, failed).ok() || side.size() != 1000000u) std::exit(1);
  });
  std::printf("open the catalogue into a side: %.0f ms; read its tsv export: %.0f ms (catalogue/export %.2f, goal 1.5); "
              "read the disks' lists: %.0f ms (catalogue/lists %.2f)\n",
              openMs, exportMs, openMs / exportMs, listMs, openMs / listMs);

  const std::string cli = TUNEVAULT_CLI_PATH;
  const std::string found = work + "/found";
  for (const char* text : {"number 4242", "artist 123 ", "of disk 7"}) {
    std::vector<std::string> rg{"rg", "-iF", text}, findLists{cli, "find", text};
    rg.insert(rg.end(), lists.begin(), lists.end());
    findLists.insert(findLists.end(), lists.begin(), lists.end());
    const double rgMs = MedianMs(runs, rg, found);
    const double findListsMs = MedianMs(runs, findLists, found);
    const double findCatalogueMs = MedianMs(runs, {cli, "find", text, "--catalogue"}, found);
    std::printf("find %-12s --catalogue: %.0f ms; rg -iF over the lists: %.0f ms (catalogue/rg %.2f, goal 1); "
                "find over the lists: %.0f ms (catalogue/lists %.2f)\n",
                text, findCatalogueMs, rgMs, findCatalogueMs / rgMs, findListsMs, findCatalogueMs / findListsMs);
  }

  // Typing into a find field over the catalogue's side, as the window's
  // grid finds (every text folded once, then a find a keystroke).
  {
    tunevault::Catalogue reading;
    tunevault::CatalogueSide side;
    if (!reading.Open(file).ok() || !side.Open(reading).ok()) return 1;
    tunevault::SongTable table(3);
    table.Reserve(static_cast<int>(side.size()) + 2);
    for (size_t p = 0; p < side.size(); ++p) {
      const tunevault::EntryView entry = side.Side()[p];
      table.AddToRow(static_cast<int>(p) + 1, entry.artist);
      table.SetCellText(1, static_cast<int>(p) + 1, std::string(entry.song));
    }
    table.SetRowCount(static_cast<int>(side.size()) + 2);
    tunevault::RowFilter filter;
    const double prepareMs = 1000 * benchtools::Seconds([&] { filter.Prepare(table); });
    double worst = 0;
    std::string typed;
    for (const char key : std::string_view("number 4242")) {
      typed.push_back(key);
      worst = std::max(worst, 1000 * benchtools::Seconds([&] { (void)filter.Find(typed); }));
    }
    std::printf("typing 'number 4242' over the catalogue's 1,000,000 songs: the slowest keystroke %.1f ms (goal 50); "
                "folding the texts first %.0f ms\n",
                worst, prepareMs);
  }
  if (std::getenv("KEEP") == nullptr) std::filesystem::remove_all(work);
  return 0;
}
