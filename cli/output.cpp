#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/atomicfile.h"
#include "cli/terminaltext.h"
#include "base/ioerror.h"
#include "listfile/songexport.h"
#include "scan/absolutepath.h"
#include "scan/audiofiles.h"

namespace tunevault::cli {
namespace {

constexpr int kPathColumn = 3;
constexpr int kBytesColumn = 4;

// The working folder, to make the paths of relative FOLDERs absolute.
bool WorkingFolder(std::string& folder, int& error) {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      error = errno;
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
  folder = buffer.c_str();
  return true;
}

// A failure's message, led by the name of the file it concerns.
Status NamingFile(const std::string& path, Status status) {
  if (!status.ok()) status.message = path + ": " + status.message;
  return status;
}

Status WriteWholeFile(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  int error = file.Open();
  if (error == 0) error = file.Append(bytes);
  if (error == 0) error = file.Commit();
  if (error != 0) return {IoErrorText(error)};
  return {};
}

Status WriteText(const std::optional<std::string>& output, const std::string& bytes, bool tabSeparated) {
  if (!output) return WriteToStandardOutput(bytes, tabSeparated);
  return NamingFile(*output, WriteWholeFile(*output, bytes));
}

}  // namespace

int ScanTableColumns(const ScanOptions& options) { return options.format ? kBytesColumn + 1 : 3; }

Status WriteScanOutput(const ScanOptions& options, const SongTable& table, MainTableState& state) {
  const int count = state.songCount;
  if (!options.format) {
    // Save List, to the file or, formatted by the same code, to standard output.
    if (!options.output) return WriteToStandardOutput(SongListText(table, count, options.tag, state.artistWidth));
    return NamingFile(*options.output, WriteSongList(*options.output, table, count, options.tag, state.artistWidth));
  }
  std::string workingFolder;
  for (int row = 1; row <= count && workingFolder.empty(); ++row) {
    if (table.CellText(kPathColumn, row).starts_with('/')) continue;
    if (int error = 0; !WorkingFolder(workingFolder, error)) return {"working folder: " + IoErrorText(error)};
  }
  std::vector<std::string> paths, formats;
  paths.reserve(static_cast<size_t>(count));
  if (options.allAudio) formats.reserve(static_cast<size_t>(count));
  std::vector<SongRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int row = 1; row <= count; ++row) {
    const std::string& bytesText = table.CellText(kBytesColumn, row);
    int64_t bytes = 0;
    std::from_chars(bytesText.data(), bytesText.data() + bytesText.size(), bytes);
    paths.push_back(AbsolutePath(table.CellText(kPathColumn, row), workingFolder));
    records.push_back(SearchRecord(table.CellText(0, row), table.CellText(1, row), bytes, paths.back()));
    if (options.allAudio) records.back().format = formats.emplace_back(AudioFormatOf(paths.back()));
  }
  return WriteText(options.output, ExportText(*options.format, records, true, options.allAudio),
                   *options.format == ExportFormat::kTsv);
}

Status WriteScanOutput(const ScanOptions& options, const SongRows& rows, MainTableState& state) {
  if (!options.output) {
    Status status = StreamSongList(STDOUT_FILENO, rows, options.tag, state.artistWidth);
    if (!status.ok()) status.message = "standard output: " + status.message;
    return status;
  }
  return NamingFile(*options.output, WriteSongList(*options.output, rows, options.tag, state.artistWidth));
}

std::string CompareSideText(const CompareOptions& options, const Catalogue& left, int32_t width, bool withList) {
  if (!options.format) return CompareListText(left.Union(), width);
  std::vector<SongRecord> records;
  records.reserve(left.size());
  for (const NamedList& list : left.Lists()) {
    for (const EntryView entry : list.entries) {
      records.push_back(ListRecord(entry.artist, entry.song));
      records.back().list = list.name;
    }
  }
  return ExportText(*options.format, records, false, false, withList);
}

std::string ListedText(ExportFormat format, const Catalogue& side, const std::vector<size_t>& positions) {
  std::vector<SongRecord> records;
  records.reserve(positions.size());
  for (const size_t position : positions) {
    const EntryView entry = side[position];
    records.push_back(ListRecord(entry.artist, entry.song));
    records.back().list = side.ListNameAt(position);
  }
  return ExportText(format, records, false, false, true);
}

std::string LoosePairsText(const Catalogue& own, const Catalogue& friends, const PositionPairs& pairs) {
  std::string out = "own_artist\town_song\tfriend_artist\tfriend_song\n";
  for (const auto& [i, j] : pairs) {
    const SongRecord mine = ListRecord(own[i].artist, own[i].song);
    const SongRecord theirs = ListRecord(friends[j].artist, friends[j].song);
    for (const std::string_view field : {mine.artist, mine.song, theirs.artist}) {
      AppendTsvText(out, field);
      out.push_back('\t');
    }
    AppendTsvText(out, theirs.song);
    out.push_back('\n');
  }
  return out;
}

bool IsStandardOutput(const std::string& output) { return output == kStandardOutput; }

bool StandardOutputIsATerminal() { return ::isatty(STDOUT_FILENO) == 1; }

Status WriteToStandardOutput(const std::string& bytes, bool tabSeparated) {
  std::string shown;
  const std::string* text = &bytes;
  if (StandardOutputIsATerminal()) {
    shown = TerminalText(bytes, tabSeparated);
    text = &shown;
  }
  if (std::fwrite(text->data(), 1, text->size(), stdout) != text->size() || std::fflush(stdout) != 0)
    return {"standard output: " + IoErrorText(errno)};
  return {};
}

}  // namespace tunevault::cli
