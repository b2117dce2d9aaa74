// The reader of song list files: the whole file is read into memory at once
// and the passes over its lines (finding the width line, the tag, then
// cutting the entries) run over that copy. No pass keeps anything per line,
// so a file of millions of empty lines takes no more memory than its
// entries do.
//
// A list whose last line is a width line is read as designed, and one
// whose footer is there but damaged gives the message for its width line.
// Other texts are tried, in turn, as an export, as a playlist, as an
// aligned list that lost its footer, and as a plain list of names. A text that is none of
// these is "Not a song list", unless its last seven lines stand where a
// footer stands, which gives the message for its width line as designed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "base/bytebuffer.h"
#include "listfile/entrycutter.h"
#include "listfile/exportreader.h"
#include "listfile/linetags.h"
#include "listfile/longline.h"
#include "base/ioerror.h"
#include "base/linecursor.h"
#include "listfile/namelists.h"
#include "listfile/savedlist.h"
#include "listfile/songlist.h"
#include "base/textdecode.h"
#include "base/utf8chars.h"
#include "listfile/widthline.h"

namespace tunevault {
namespace {

constexpr int kFooterLines = 7;

// Where a line's artist window ends: after its first P + 10 characters.
size_t ArtistEnd(std::string_view line, int32_t width) { return SkipChars(line, int64_t{width} + 10); }

constexpr int kTabStop = 8;

// Expanding tabs may make a list take at most about three times its text's
// memory: besides the text itself, the longest line expanded (held while it
// is cut) takes at most the text's size and kTabSlack more, and the entries
// cut from the expanded lines at most twice the text's size and kTabSlack
// more (a line that expands to almost the whole text gives entries of at
// most its own size). Lists an editor tabbed stay well inside that, since
// their padding is left out of the entries; a text whose tabs would go past
// it (a line of millions of tabs) is read with its tabs as they stand.
constexpr size_t kTabSlack = 64 * 1024;

// The bytes of a line with its tabs expanded to 8-column stops.
size_t ExpandedBytes(std::string_view line) {
  size_t bytes = 0;
  int64_t column = 0;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\t') {
      const int64_t spaces = kTabStop - column % kTabStop;
      bytes += static_cast<size_t>(spaces);
      column += spaces;
      ++i;
    } else {
      const size_t n = CharBytesAt(line, i);
      bytes += n;
      ++column;
      i += n;
    }
  }
  return bytes;
}

// The line with its tabs expanded to 8-column stops, into `out`; columns
// count characters.
void ExpandTabs(std::string_view line, std::string& out) {
  out.clear();
  out.reserve(ExpandedBytes(line));
  int64_t column = 0;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\t') {
      const int64_t spaces = kTabStop - column % kTabStop;
      out.append(static_cast<size_t>(spaces), ' ');
      column += spaces;
      ++i;
    } else {
      const size_t bytes = CharBytesAt(line, i);
      out.append(line.substr(i, bytes));
      ++column;
      i += bytes;
    }
  }
}

// The data lines of a list: the first `count` lines of a text, with their
// tabs expanded to 8-column stops if asked (an editor may have turned runs
// of spaces into tabs), and without the empty ones if asked. Lines cut
// with their tabs expanded stop, as failed, once the entries they were cut
// into take more than twice the text's size and kTabSlack.
class DataLines {
 public:
  DataLines(std::string_view text, size_t count, bool expandTabs, bool skipEmpty)
      : cursor_(text), left_(count), expandTabs_(expandTabs), skipEmpty_(skipEmpty),
        textBytes_(text.size()),
        budget_(2 * text.size() + kTabSlack) {}

  bool Failed() const { return failed_; }
  // The bytes the entries cut from these lines may take: those of the
  // text, or, with tabs expanded, their budget.
  size_t EntryBytes() const { return expandTabs_ ? budget_ : textBytes_; }
  void CutWith(EntryCutter& cutter, std::string_view line) const { cutter.Cut(line); }
  // The entries the lines are cut into, which their budget holds.
  void CutInto(const EntryListBuilder& entries) { entries_ = &entries; }

  // The next line, valid until the next call.
  bool Next(std::string_view& line) {
    if (expandTabs_ && entries_ != nullptr && entries_->Bytes() > budget_) {
      failed_ = true;
      return false;
    }
    for (;;) {
      if (left_ == 0 || !cursor_.Next(line)) return false;
      --left_;
      if (!skipEmpty_ || !line.empty()) break;
    }
    if (expandTabs_ && line.find('\t') != std::string_view::npos) {
      ExpandTabs(line, expanded_);
      line = expanded_;
    }
    return true;
  }

 private:
  LineCursor cursor_;
  size_t left_;
  bool expandTabs_;
  bool skipEmpty_;
  size_t textBytes_;
  size_t budget_;
  const EntryListBuilder* entries_ = nullptr;
  bool failed_ = false;
  std::string expanded_;
};

// Whether the tabs of a text's first `count` lines may be expanded: no
// line grows past the text's size and kTabSlack.
bool TabsFit(std::string_view text, size_t count) {
  DataLines lines(text, count, false, false);
  for (std::string_view line; lines.Next(line);) {
    if (line.find('\t') != std::string_view::npos && ExpandedBytes(line) > text.size() + kTabSlack) return false;
  }
  return true;
}

// Cuts every data line into an entry, with the songs' column after the
// first P + 11 characters. False, with no entries, when lines cut with
// their tabs expanded went past their budget.
bool CutEntries(DataLines lines, int32_t width, size_t count, EntryListBuilder& entries) {
  // Each entry's texts are parts of its line.
  entries.Reserve(lines.EntryBytes(), count);
  lines.CutInto(entries);
  if (CutAllLines([&lines] { return lines; }, width, entries)) return true;
  entries = EntryListBuilder();
  return false;
}

// Whether the tabs in a list's data lines stand where spaces were: our
// writers put a space just before the songs' column, after the first
// P + 10 characters (but on long lines, which have no columns), and a tab
// inside a name leaves it there, while an editor that turns runs of spaces
// into tabs moves it.
bool TabsReplaceSpaces(std::string_view text, size_t count, int32_t width) {
  if (text.find('\t') == std::string_view::npos) return false;
  DataLines lines(text, count, false, false);
  for (std::string_view line; lines.Next(line);) {
    if (line.find('\t') == std::string_view::npos || IsLongLine(line, width)) continue;
    const size_t column = ArtistEnd(line, width);
    if (column >= line.size() || line[column] != ' ') return true;
  }
  return false;
}

// The song column of an aligned list without its footer, as the width
// line would have said it: every line pads its artist with at least 10
// spaces, and the songs begin in one column. The column is the last one
// that every line reaches after at least 10 spaces; for Save List's form
// (whose songs begin with a space) that is where the reader would take the
// song from, and for the compare window's form it is where the song
// begins. False when the lines are not aligned so.
using ColumnRanges = std::vector<std::pair<int64_t, int64_t>>;  // [first, last] each

// The columns of `text` that stand after at least 10 spaces, into `columns`.
void ColumnsAfterPadding(std::string_view text, ColumnRanges& columns) {
  constexpr int64_t kPad = 10;
  columns.clear();
  int64_t column = 0, runStart = 0;
  for (size_t i = 0; i <= text.size(); ++column) {
    const bool space = i < text.size() && text[i] == ' ';
    if (!space) {
      if (column - runStart >= kPad) columns.emplace_back(runStart + kPad, column);
      runStart = column + 1;
    }
    i += i < text.size() ? CharBytesAt(text, i) : 1;
  }
}

// The columns both `a` and `b` hold, into `both`.
void SharedColumns(const ColumnRanges& a, const ColumnRanges& b, ColumnRanges& both) {
  both.clear();
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    const int64_t first = std::max(a[i].first, b[j].first);
    const int64_t last = std::min(a[i].second, b[j].second);
    if (first <= last) both.emplace_back(first, last);
    (a[i].second < b[j].second ? i : j) += 1;
  }
}

bool FindSongColumn(DataLines lines, int32_t& width) {
  // The columns every line so far allows.
  ColumnRanges allowed, line, both;
  bool any = false;
  for (std::string_view text; lines.Next(text);) {
    ColumnsAfterPadding(text, line);
    if (!any) {
      allowed = line;
      any = true;
    } else {
      SharedColumns(allowed, line, both);
      allowed.swap(both);
    }
    if (allowed.empty()) return false;
  }
  if (!any || allowed.back().second - 11 > INT32_MAX) return false;
  width = static_cast<int32_t>(allowed.back().second - 11);
  return true;
}

// The text before its first Ctrl-Z, which ends the file.
std::string_view UpToCtrlZ(std::string_view text) {
  const size_t eof = text.find('\x1a');
  return eof == std::string_view::npos ? text : text.substr(0, eof);
}

// How many lines a text has, what its width line holds after the first two
// characters, its last line that is not empty, and whether its last seven
// lines stand where a footer stands: two empty lines, then four that are
// empty or begin with "**", before the last.
struct LastLines {
  explicit LastLines(std::string_view text) {
    std::string_view recent[kFooterLines];
    LineCursor lines(text);
    for (std::string_view line; lines.Next(line);) {
      recent[count % kFooterLines] = line;
      ++count;
      if (!line.empty()) lastFilled = line;
    }
    const auto fromEnd = [&](size_t back) { return recent[(count - 1 - back) % kFooterLines]; };
    const std::string_view last = count == 0 ? std::string_view() : fromEnd(0);
    number = last.substr(SkipChars(last, 2));
    footerShaped = count >= kFooterLines && fromEnd(6).empty() && fromEnd(5).empty();
    for (size_t back = 1; back <= 4 && footerShaped; ++back)
      footerShaped = fromEnd(back).empty() || fromEnd(back).starts_with("**");
  }
  size_t count = 0;
  std::string_view number;
  std::string_view lastFilled;
  bool footerShaped = false;
};

// How many lines of a list without its footer hold entries: all but the
// empty ones and what is left of a footer at the end.
size_t LinesBeforeFooter(std::string_view text) {
  size_t count = 0, kept = 0;
  LineCursor lines(text);
  for (std::string_view line; lines.Next(line);) {
    ++count;
    if (!line.empty() && !line.starts_with("**")) kept = count;
  }
  return kept;
}

// Opens a list file for reading. Anything but a regular file is refused
// before a byte is read: the file is opened without waiting (a pipe that no
// one writes to would block the open for ever) and looked at first. The
// message of a failure, or the empty text.
std::string OpenList(const std::string& path, int& fd, struct stat& info) {
  fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A socket, or a device that is not there, cannot be opened at all.
  if (fd < 0) return errno == ENXIO ? "Not a regular file" : IoErrorText(errno);
  std::string message;
  if (fstat(fd, &info) != 0) {
    message = IoErrorText(errno);
  } else if (S_ISDIR(info.st_mode)) {
    message = "Is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    message = "Not a regular file";
  }
  if (!message.empty()) close(fd);
  return message;
}

// Reads the whole of an open file with as few read() calls as its size
// allows: one that fills the buffer and one that finds the end. The message
// of a failure, or the empty text.
std::string ReadWholeFile(int fd, const struct stat& info, ByteBuffer& bytes) {
  std::string message;
  try {
    // One byte more than the size, so the read that finds the end needs no
    // larger buffer. Files whose size the system does not know (it says 0)
    // start smaller and grow.
    bytes.Reserve(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 64 * 1024);
    for (;;) {
      // The file grew while it was read.
      if (bytes.size() == bytes.capacity()) bytes.Reserve(bytes.capacity() * 2);
      const ssize_t got = read(fd, bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        message = IoErrorText(errno);
        break;
      }
      bytes.SetSize(bytes.size() + static_cast<size_t>(got));
    }
    // Shorter than when it was opened: cut while it was read.
    if (message.empty() && info.st_size > 0 && bytes.size() < static_cast<size_t>(info.st_size))
      message = IoErrorText(kChangedWhileRead);
  } catch (const std::bad_alloc&) {
    message = IoErrorText(ENOMEM);
  }
  return message;
}

// The designed form: all lines but the last seven are data lines, with
// their tabs expanded where they stand for the padding.
void CutDesignedList(std::string_view contents, size_t lineCount, int32_t width, EntryListBuilder& entries) {
  const size_t count = lineCount > kFooterLines ? lineCount - kFooterLines : 0;
  const bool expand = TabsReplaceSpaces(contents, count, width) && TabsFit(contents, count);
  if (!CutEntries(DataLines(contents, count, expand, false), width, count, entries))
    CutEntries(DataLines(contents, count, false, false), width, count, entries);
}

// An aligned list without its footer, as it stands or with its tabs
// expanded. False when the text is not one.
bool CutListWithoutFooter(std::string_view contents, int32_t& width, EntryListBuilder& entries) {
  const size_t count = LinesBeforeFooter(contents);
  for (const bool expand : {false, true}) {
    if (expand && (contents.find('\t') == std::string_view::npos || !TabsFit(contents, count))) break;
    const DataLines lines(contents, count, expand, true);
    if (FindSongColumn(lines, width) && CutEntries(lines, width, count, entries)) return true;
  }
  return false;
}

}  // namespace

Status ParseSongList(std::string_view contents, SongList& list) {
  ByteBuffer converted;
  EntryListBuilder entries;
  int32_t width = 0;
  size_t skipped = 0;
  std::vector<std::string> listNames;
  std::vector<uint32_t> listOf;
  EntryFacts facts;
  bool designed = false;  // a list whose last line is a width line
  try {
    contents = DecodeListText(contents, converted, [](std::string_view bytes) {
      int32_t ignored;
      return ParseWidth(LastLines(UpToCtrlZ(bytes)).number, ignored);
    });
    // An export's names may hold Ctrl-Z, which ends every other shape.
    const std::string_view whole = contents;
    contents = UpToCtrlZ(contents);
    const LastLines ends(contents);
    const std::string_view number = ends.number, lastFilled = ends.lastFilled;
    const auto invalid = [&number] {
      // Appended in place: g++ 12 at -O3 warns (-Wrestrict) on the
      // "'" + std::string(...) form.
      std::string message = "'";
      message.append(number).append("' is not a valid integer value");
      return Status{std::move(message)};
    };
    // A width line under records that lack a footer's shape is a record
    // (a song "12" by "X" at the end of an export).
    int32_t footerWidth = 0;
    if ((designed = ParseWidth(number, footerWidth) &&
                    (ends.footerShaped || ExportShapeOf(contents) == ExportShape::kNone))) {
      width = footerWidth;
      CutDesignedList(contents, ends.count, width, entries);
    } else if (const ExportListRead read = ReadExportList(whole, entries, listNames, listOf, &facts);
               read != ExportListRead::kNotExport) {
      // Records, whose last line may begin with "**" as a footer does but
      // is never a width line.
      if (read == ExportListRead::kNoSongList) return Status{"Not a song list"};
    } else if (IsWidthLine(lastFilled)) {
      // A footer that is there but damaged, or followed by empty lines.
      return invalid();
    } else if (ReadPlaylist(contents, entries)) {
    } else {
      // An aligned list without its footer; else a plain list of names;
      // else no list.
      if (!CutListWithoutFooter(contents, width, entries)) {
        width = 0;
        // What is no list gives the message for its width line when it
        // ends as a list does, else a plain one.
        if (!ReadPlainList(contents, entries, skipped))
          return ends.footerShaped ? invalid() : Status{"Not a song list"};
      }
    }
  } catch (const std::bad_alloc&) {
    return Status{IoErrorText(ENOMEM)};
  }

  list.width = width;
  list.entries = entries.Finish();
  list.skippedLines = skipped;
  list.listNames = std::move(listNames);
  list.listOf = std::move(listOf);
  list.facts = facts.size() != 0 || facts.hasBytes || facts.hasProperties
                   ? std::make_shared<const EntryFacts>(std::move(facts))
                   : nullptr;
  if (designed) SplitLineTags(list);
  return Status{};
}

namespace {

// Opens a list file and reads it with `readSaved(fd, size, message)` when
// it is a list as Tunevault's writers leave it (`saved` then true), else
// whole into `whole`. A file whose size the system does not know is read
// whole.
template <class ReadSaved>
Status ReadListFile(const std::string& path, const ReadSaved& readSaved, SongList& whole, bool& saved) {
  saved = false;
  int fd = -1;
  struct stat info;
  if (std::string message = OpenList(path, fd, info); !message.empty()) return Status{std::move(message)};
  std::string message;
  const SavedListRead read =
      info.st_size > 0 ? readSaved(fd, static_cast<uint64_t>(info.st_size), message) : SavedListRead::kOther;
  if (read == SavedListRead::kOther) {
    ByteBuffer bytes;
    message = ReadWholeFile(fd, info, bytes);
    close(fd);
    if (!message.empty()) return Status{std::move(message)};
    return ParseSongList(bytes.view(), whole);
  }
  close(fd);
  saved = message.empty();
  return Status{std::move(message)};
}

}  // namespace

Status ScanSongList(const std::string& path, const LooseScreen& screen, const EntryKeep& keeps, ScannedList& scanned,
                    SongList& whole, bool& wasScanned) {
  return ReadListFile(
      path,
      [&](int fd, uint64_t size, std::string& message) {
        return ScanSavedList(fd, size, screen, keeps, scanned, message);
      },
      whole, wasScanned);
}

Status ReadSongList(const std::string& path, SongList& list) {
  // A list as Tunevault writes it is cut as it is read; any other is read
  // whole first.
  bool saved = false;
  Status status = ReadListFile(
      path, [&](int fd, uint64_t size, std::string& message) { return ReadSavedList(fd, size, list, message); }, list,
      saved);
  if (saved) list.skippedLines = 0;
  return status;
}

}  // namespace tunevault
