#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "cli/pages.h"
#include "page/comparepage.h"
#include "cli/terminaltext.h"
#include "compare/sidelisttext.h"
#include "compare/siderecords.h"
#include "listfile/songexport.h"
#include "scan/absolutepath.h"
#include "scan/audiofiles.h"
#include "text/megabytetext.h"

namespace tunevault::cli {
namespace {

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

}  // namespace

Status WriteMadeText(const std::optional<std::string>& output, const MadeText& make, bool tabSeparated) {
  if (!output && StandardOutputIsATerminal()) {
    // Shown through TerminalText, which takes the text whole.
    std::string text;
    make([&text](std::string_view bytes) {
      text.append(bytes);
      return 0;
    });
    return WriteToStandardOutput(text, tabSeparated);
  }
  if (!output) {
    const int error = make([](std::string_view bytes) {
      return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
    });
    if (error != 0 || std::fflush(stdout) != 0) return {"standard output: " + IoErrorText(error != 0 ? error : errno)};
    return {};
  }
  AtomicFile file(*output);
  int error = file.Open();
  if (error == 0) error = make([&file](std::string_view bytes) { return file.Append(bytes); });
  if (error == 0) error = file.Commit();
  return NamingFile(*output, error != 0 ? Status{IoErrorText(error)} : Status{});
}

namespace {

// Writes the export piece by piece as it is made, to the file (replaced
// once it is written whole) or to standard output.
Status WriteExportTo(const std::optional<std::string>& output, ExportFormat format, const RecordSource& records,
                     bool withFormat, bool withList, bool withProperties) {
  return WriteMadeText(
      output,
      [&](const TextWrite& write) {
        return WriteExport(format, records, true, withFormat, withList, withProperties, write);
      },
      format == ExportFormat::kTsv);
}

// The absolute paths of the scan's rows. The songs of one folder follow
// each other: its absolute form is made once for all of them.
class RowPaths {
 public:
  RowPaths(const SongRows& rows, const std::string& workingFolder) : rows_(rows), workingFolder_(workingFolder) {}

  const std::string& PathOf(size_t row) {
    const std::string_view name = rows_.Name(row);
    const bool plainName = !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
    if (!plainName) {
      path_ = AbsolutePath(std::string(rows_.Folder(row)).append(name), workingFolder_);
      return path_;
    }
    if (!known_ || rows_.Folder(row).data() != folder_.data() || rows_.Folder(row).size() != folder_.size()) {
      folder_ = rows_.Folder(row);
      prefix_ = AbsolutePath(folder_, workingFolder_);
      if (prefix_.back() != '/') prefix_.push_back('/');
      known_ = true;
    }
    path_.assign(prefix_).append(name);
    return path_;
  }

 private:
  const SongRows& rows_;
  const std::string& workingFolder_;
  std::string_view folder_;
  std::string prefix_, path_;
  bool known_ = false;
};

// The working folder, into `workingFolder`, where a row's folder is a
// relative one (empty where none is); an error where it cannot be known.
Status FindWorkingFolder(const SongRows& rows, std::string& workingFolder) {
  for (size_t row = 0; row < rows.size() && workingFolder.empty(); ++row) {
    if (rows.Folder(row).starts_with('/')) continue;
    if (int error = 0; !WorkingFolder(workingFolder, error)) return {"working folder: " + IoErrorText(error)};
  }
  return {};
}

// Calls fn with the records of rows begin..end-1: each row's artist, song,
// size and absolute path, the scan's location tag, and with all audio
// files its format, with the tags its audio properties.
void ForScanRecords(const ScanOptions& options, const SongRows& rows, const std::string& workingFolder, size_t begin,
                    size_t end, const RecordFn& fn) {
  RowPaths paths(rows, workingFolder);
  std::string format;
  for (size_t row = begin; row < end; ++row) {
    const std::string& path = paths.PathOf(row);
    SongRecord record = SearchRecord(rows.Artist(row), rows.Song(row), rows.Bytes(row), path);
    record.list = options.tag;
    if (options.allAudio) {
      format = AudioFormatOf(path);
      record.format = format;
    }
    PropertiesView properties;
    if (rows.HasProperties()) {
      properties = rows.Properties(row);
      record.properties = &properties;
    }
    fn(record);
  }
}

// The export of the scan's rows, each a record with its file's absolute
// path, made as it is written so that no copy of the rows is held.
Status WriteScanExport(const ScanOptions& options, const SongRows& rows, const std::string& note) {
  std::string workingFolder;
  if (Status status = FindWorkingFolder(rows, workingFolder); !status.ok()) return status;
  const RecordSource records{rows.size(), [&](size_t begin, size_t end, const RecordFn& fn) {
                               ForScanRecords(options, rows, workingFolder, begin, end, fn);
                             }};
  if (!options.html)
    return WriteExportTo(options.output, *options.format, records, options.allAudio, !options.tag.empty(),
                         options.namesFromTags);
  std::string tsv;
  WriteExport(ExportFormat::kTsv, records, true, options.allAudio, !options.tag.empty(), options.namesFromTags,
              [&tsv](std::string_view bytes) {
                tsv.append(bytes);
                return 0;
              });
  return WritePage(options.output, {"Songs", note, {{"", std::move(tsv)}}});
}

}  // namespace

Status WriteScanOutput(const ScanOptions& options, MainList& list) {
  if (options.format)
    return WriteScanExport(options, list.Rows(),
                           std::to_string(list.SongCount()) + " files, " + MegabyteText(list.TotalBytes()));
  int width = 0;
  if (!options.output && StandardOutputIsATerminal()) {
    // Shown through TerminalText, which takes the list whole.
    return WriteToStandardOutput(SongListText(list.Rows(), options.tag, width));
  }
  if (!options.output) {
    Status status = StreamSongList(STDOUT_FILENO, list.Rows(), options.tag, width);
    if (!status.ok()) status.message = "standard output: " + status.message;
    return status;
  }
  return NamingFile(*options.output, list.Save(*options.output, options.tag));
}

std::string CompareSideText(const CompareOptions& options, const SideLists& left, int32_t width) {
  // A side of several lists keeps each song's list as its line's tag.
  if (!options.format) return SideListText(left, width);
  return SideRecordsText(*options.format, left);
}

namespace {

// The entries of `side` at `positions` as records with their lists, a
// range at a time. Positions mostly come in order, a few entries apart
// (what find finds, a song's doubles): an iterator walks on to the next one
// when it is near, and starts again where it is otherwise, so no entry is
// looked for from its block's start.
RecordSource ListedRecords(const SideLists& side, const std::vector<size_t>& positions) {
  return {positions.size(), [&side, &positions](size_t begin, size_t end, const RecordFn& fn) {
            constexpr size_t kNear = 64;
            const std::vector<NamedList>& lists = side.Lists();
            size_t list = lists.size();  // the iterator's list; none yet
            size_t first = 0;            // the position of that list's first entry
            size_t at = 0;               // the iterator's position
            EntryList::const_iterator it;
            for (size_t i = begin; i < end; ++i) {
              const size_t position = positions[i];
              const bool near = list < lists.size() && position >= at && position - at < kNear &&
                                position - first < lists[list].entries.size();
              if (!near) {
                list = side.ListAt(position);
                first = 0;
                for (size_t l = 0; l < list; ++l) first += lists[l].entries.size();
                it = lists[list].entries.IteratorAt(position - first);
                at = position;
              }
              for (; at < position; ++at) ++it;
              SongRecord record = ListRecord((*it).artist, (*it).song);
              record.list = lists[list].name;
              fn(record);
            }
          }};
}

}  // namespace

std::string ListedText(ExportFormat format, const SideLists& side, const std::vector<size_t>& positions) {
  std::string text;
  if (WriteExport(format, ListedRecords(side, positions), false, false, true, [&text](std::string_view bytes) {
        text.append(bytes);
        return 0;
      }) != 0)
    throw std::bad_alloc();
  return text;
}

Status WriteListedRecords(ExportFormat format, const SideLists& side, const std::vector<size_t>& positions) {
  // Each piece holds whole records, so it is shown on a terminal as the
  // whole text would be.
  const bool terminal = StandardOutputIsATerminal(), tabSeparated = format == ExportFormat::kTsv;
  const int error = WriteExport(format, ListedRecords(side, positions), false, false, true,
                                [terminal, tabSeparated](std::string_view bytes) {
                                  std::string shown;
                                  if (terminal) {
                                    shown = TerminalText(bytes, tabSeparated);
                                    bytes = shown;
                                  }
                                  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()
                                             ? 0
                                             : (errno != 0 ? errno : EIO);
                                });
  if (error != 0 || std::fflush(stdout) != 0) return {"standard output: " + IoErrorText(error != 0 ? error : errno)};
  return {};
}

std::string LoosePairsText(const SideLists& own, const SideLists& friends, const PositionPairs& pairs) {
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
