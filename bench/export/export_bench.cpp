// Times ExportText in every format on 100,000 and 1,000,000 songs and sets
// each time beside SongListText, the song list form of the same songs, which
// the scan writes by default. The songs look like a real library's: artist,
// song name and a path of some 80 bytes, a few with a comma, a quote or an
// accent. Each figure is the best of several runs, in memory: writing the
// bytes out costs the same for every format of the same size.
//
// For every format: ExportText (the whole text as one string) and
// WriteExport (the text made in chunks on threads and handed on piece by
// piece, here copied into one buffer kept from run to run, as a file
// write copies it into the page cache), each in GB/s of output; the goal
// is at least 1 GB/s.
//
// Usage: export_bench [songs...]   (default: 100000 1000000)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/bytebuffer.h"
#include "bench/benchtools.h"
#include "listfile/songexport.h"
#include "listfile/songlist.h"
#include "table/songtable.h"

namespace {

using benchtools::BestSeconds;
constexpr int kRuns = 5;

std::string Word(std::mt19937& random) {
  static const char* const kWords[] = {"Blue", "Harbour", "Salt", "and", "Rain", "Cora", "Lind", "Paper",
                                       "Moon", "(live)", "Caf\xC3\xA9", "Night,", "\"Hey\"", "Stone", "River"};
  return kWords[random() % (sizeof kWords / sizeof *kWords)];
}

std::string Words(std::mt19937& random, int count) {
  std::string text = Word(random);
  // Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict, falsely) on
  // " " + std::string.
  for (int i = 1; i < count; ++i) text.append(" ").append(Word(random));
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};

  for (const int count : sizes) {
    std::mt19937 random(42);
    tunevault::SongTable table(2);
    table.Reserve(count + 2);
    std::vector<std::string> paths;
    std::vector<tunevault::SongRecord> records;
    paths.reserve(static_cast<size_t>(count));
    for (int row = 1; row <= count; ++row) {
      const std::string artist = Words(random, 2), song = Words(random, 3);
      table.SetCellText(0, row, artist + " ");
      table.SetCellText(1, row, std::string(song).insert(0, 1, ' '));
      paths.push_back("/home/user/Music/" + artist + "/" + Words(random, 2) + "/" + artist + " - " + song + ".mp3");
    }
    table.SetRowCount(count + 2);
    for (int row = 1; row <= count; ++row)
      records.push_back(tunevault::SearchRecord(table.CellText(0, row), table.CellText(1, row),
                                                static_cast<int64_t>(random() % 10000000), paths[row - 1]));

    size_t bytes = 0;
    int width = 0;
    const double list = BestSeconds([&] { bytes = tunevault::SongListText(table, count, "", width).size(); }, kRuns);
    std::printf("%d songs: list %.3f s (%zu bytes)\n", count, list, bytes);
    const struct {
      const char* name;
      tunevault::ExportFormat format;
    } formats[] = {{"tsv", tunevault::ExportFormat::kTsv},
                   {"csv", tunevault::ExportFormat::kCsv},
                   {"json", tunevault::ExportFormat::kJson},
                   {"m3u", tunevault::ExportFormat::kM3u}};
    const tunevault::RecordSource source{records.size(),
                                         [&records](size_t begin, size_t end, const tunevault::RecordFn& fn) {
                                           for (size_t i = begin; i < end; ++i) fn(records[i]);
                                         }};
    tunevault::ByteBuffer kept;
    for (const auto& f : formats) {
      const double seconds = BestSeconds([&] { bytes = tunevault::ExportText(f.format, records, true).size(); }, kRuns);
      const double pieces = BestSeconds([&] {
        kept.SetSize(0);
        tunevault::WriteExport(f.format, source, true, false, false, [&kept](std::string_view piece) {
          kept.Append(piece);
          return 0;
        });
      }, kRuns);
      std::printf("  %-4s %.3f s (%zu bytes), %.2fx the list, %.2f GB/s; in pieces %.3f s, %.2f GB/s\n", f.name,
                  seconds, bytes, seconds / list, static_cast<double>(bytes) / seconds / 1e9, pieces,
                  static_cast<double>(kept.size()) / pieces / 1e9);
    }
  }
  return 0;
}
