#include "listfile/savedlist.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/bytebuffer.h"
#include "base/ioerror.h"
#include "base/parallelparts.h"
#include "base/utf8chars.h"
#include "listfile/entrycutter.h"
#include "listfile/exportreader.h"
#include "listfile/filelines.h"
#include "listfile/linetags.h"
#include "listfile/listtail.h"
#include "listfile/piececutter.h"
#include "listfile/widthline.h"

namespace tunevault {
namespace {

// A list is cut on several threads in pieces of this size, one thread for
// every kBytesPerThread of it, as far as the machine has threads.
constexpr size_t kPiece = 120 * 1024;
constexpr size_t kBytesPerThread = 1024 * 1024;

int ThreadsFor(size_t bytes) {
  static const size_t machine = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>(bytes / kBytesPerThread, 1, machine));
}
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// What is read of a list's start: its mark, and enough of its first line
// to know an export's header.
constexpr size_t kHeadBytes = 4096;

// Where a list's data lines lie, [begin, end) of the file, and the number
// on its width line.
struct Layout {
  uint64_t begin = 0;
  uint64_t end = 0;
  int32_t width = 0;
};

// Finds the layout of a list as Tunevault's writers leave it: kRead, or
// kOther for a file of another kind, or kFailed with `message`.
SavedListRead FindLayout(int fd, uint64_t size, Layout& layout, std::string& message) {
  char mark[kHeadBytes] = {};
  const size_t head = static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes));
  if (const int error = ReadAt(fd, mark, head, 0); error != 0) return SavedListRead::kOther;
  const std::string_view start(mark, head);
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return SavedListRead::kOther;
  layout.begin = start.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  // Records whose last line happens to read as a width line (a song "12"
  // by "X") are records: the whole text decides, where the footer's shape
  // is known.
  if (ExportShapeOf(start.substr(layout.begin)) != ExportShape::kNone) return SavedListRead::kOther;

  ListTail tail(fd, layout.begin, size);
  if (!tail.Find()) {
    if (tail.error() == 0) return SavedListRead::kOther;
    message = IoErrorText(tail.error());
    return SavedListRead::kFailed;
  }
  const std::string_view last = tail.last();
  if (tail.FooterHoldsCtrlZ() || !ParseWidth(last.substr(SkipChars(last, 2)), layout.width))
    return SavedListRead::kOther;
  layout.end = tail.footer();
  return SavedListRead::kRead;
}

// What reading the lines that stopped says: kOther for a tab or a Ctrl-Z,
// which the whole reader reads, else kFailed with the error.
SavedListRead Stopped(const LineStop& stop, std::string& message) {
  if (stop.error == 0) return SavedListRead::kOther;
  message = IoErrorText(stop.error);
  return SavedListRead::kFailed;
}

// The list's first data line, and the first that is not long, which every
// piece learns the tag from (the last line when all are long). False when
// reading stopped (`stop` says why); `any` says whether there are lines.
struct FirstLines {
  std::string first;
  bool firstAscii = false;
  std::string learnt;
  bool learntAscii = false;
  bool any = false;
};

bool ReadFirstLines(int fd, const Layout& layout, LineStop& stop, FirstLines& lines) {
  ByteBuffer buffer;
  EntryListBuilder none;
  const EntryCutter cutter(layout.width, none);
  FileLines file(fd, layout.begin, layout.end, stop, buffer);
  for (std::string_view line; file.Next(line);) {
    if (!lines.any) {
      lines.first.assign(line);
      lines.firstAscii = file.Ascii();
      lines.any = true;
    }
    lines.learnt.assign(line);
    lines.learntAscii = file.Ascii();
    if (!cutter.IsLong(line, lines.learntAscii)) return true;
  }
  return !file.Failed();
}

// The bytes read past a piece's limit at first, to find the end of its
// last line and, for the next piece, the beginning of its first.
constexpr size_t kLook = 4096;

// The lines of one piece of a list, [from, limit) of the file, read at once
// into a buffer: the first is the first line that begins at or after
// `from` (the list's first when `from` is where the data lines begin), the
// last the last that begins before `limit`, so pieces that meet give every
// line exactly once, as FileLines gives them.
class PieceRun {
 public:
  PieceRun(int fd, const Layout& layout, uint64_t from, uint64_t limit, ByteBuffer& buffer, LineStop& stop)
      : fd_(fd), end_(layout.end), limit_(limit), base_(from > layout.begin ? from - 1 : layout.begin),
        seek_(from > layout.begin), buffer_(buffer), stop_(stop) {}

  // Reads the piece; false when reading failed (`stop` says why). `run`
  // then holds its lines with their line ends, empty when no line begins
  // in it.
  bool Read(std::string_view& run) {
    buffer_.SetSize(0);
    run = {};
    if (!Have(static_cast<size_t>(std::min<uint64_t>(end_ - base_, limit_ - base_ + kLook)) - 1)) return false;
    size_t start = 0;
    if (seek_ && !Seek(start)) return stop_.error == 0;
    if (base_ + start >= limit_) return true;
    // The last line ends at the first line end at or after the byte before
    // the limit (a CR LF there being one).
    size_t at = static_cast<size_t>(limit_ - 1 - base_);
    for (;; ++at) {
      if (base_ + at == end_) break;  // one more line, without a line end
      if (!Have(at)) return false;
      const char c = buffer_.data()[at];
      if (c == '\n') {
        ++at;
        break;
      }
      if (c == '\r') {
        ++at;
        if (base_ + at < end_) {
          if (!Have(at)) return false;
          if (buffer_.data()[at] == '\n') ++at;
        }
        break;
      }
    }
    run = std::string_view(buffer_.data() + start, at - start);
    return true;
  }

 private:
  // Finds where the first line that begins at or after the byte after
  // base_ begins: just after base_ when it ends a line, else after the
  // next line end (CR LF being one). False when none begins before the
  // limit, or reading failed.
  bool Seek(size_t& start) {
    bool ended = false;  // a line end was just passed...
    bool cr = false;     // ...and it was a CR
    for (size_t at = 0; base_ + at < end_; ++at) {
      if (!Have(at)) return false;
      const char c = buffer_.data()[at];
      if (ended) {
        if (cr && c == '\n') {
          cr = false;
          continue;
        }
        start = at;
        return base_ + at < limit_;
      }
      if (c == '\r' || c == '\n') {
        ended = true;
        cr = c == '\r';
      } else if (base_ + at >= limit_) {
        return false;  // the line that goes on past the limit is an earlier piece's
      }
    }
    return false;
  }

  // Makes sure byte `at` (past base_, before the data's end) is read,
  // reading on as far again as is held. False when reading failed.
  bool Have(size_t at) {
    if (at < buffer_.size()) return true;
    const size_t want = std::max(at + 1 - buffer_.size(), std::max(buffer_.size(), kLook));
    const size_t room = static_cast<size_t>(std::min<uint64_t>(want, end_ - base_ - buffer_.size()));
    try {
      buffer_.Reserve(buffer_.size() + room);
    } catch (const std::bad_alloc&) {
      stop_.error = ENOMEM;
      return false;
    }
    if (const int error = ReadAt(fd_, buffer_.data() + buffer_.size(), room, base_ + buffer_.size()); error != 0) {
      stop_.error = error;
      return false;
    }
    buffer_.SetSize(buffer_.size() + room);
    return true;
  }

  const int fd_;
  const uint64_t end_, limit_;
  const uint64_t base_;  // the file offset of the buffer's first byte
  const bool seek_;
  ByteBuffer& buffer_;
  LineStop& stop_;
};

// The pieces of a list scanned on several threads: each thread takes the
// next piece not yet taken, reads its lines at once, has the screen mark
// them, learns the tag from each line, and keeps in a builder of the
// piece's own the entries that pass the screen and that `keeps` keeps.
class PieceScan {
 public:
  PieceScan(int fd, const Layout& layout, const FirstLines& first, const LooseScreen& screen, const EntryKeep& keeps,
            const SavedListPieces& split)
      : fd_(fd),
        layout_(layout),
        first_(first),
        screen_(screen),
        keeps_(keeps),
        pieceBytes_(split.pieceBytes),
        threads_(split.threads),
        pieces_(static_cast<size_t>((layout.end - layout.begin + pieceBytes_ - 1) / pieceBytes_)) {}

  // Scans every piece, learning the tag (`tagBytes` null) or with the tag
  // found. False when a piece stopped (Stop() says why).
  bool Scan(const size_t* tagBytes) {
    next_ = 0;
    RunParts(threads_, [&](int) {
      ByteBuffer buffer;
      LooseScreen::Marks marks;
      LineStop mine;
      for (size_t i = next_++; i < pieces_.size() && !failed_; i = next_++) {
        if (!ScanPiece(i, tagBytes, buffer, marks, mine)) {
          const std::lock_guard<std::mutex> held(lock_);
          if (!failed_) stop_ = mine;
          failed_ = true;
        }
      }
    });
    return !failed_;
  }

  const LineStop& Stop() const { return stop_; }

  // What the pieces learnt of the tag, taken together.
  EntryCutter::TagFacts Facts() const {
    EntryCutter::TagFacts all;
    for (const Piece& piece : pieces_) all &= piece.facts;
    return all;
  }

  // The entries kept, every piece's in list order.
  EntryList Kept() {
    size_t bytes = 0, count = 0;
    for (const Piece& piece : pieces_) {
      bytes += piece.kept->Bytes();
      count += piece.kept->size();
    }
    EntryListBuilder kept;
    kept.Reserve(bytes, count);
    std::vector<EntryListBuilder::PiecePlace> places(pieces_.size());
    for (size_t i = 0; i < pieces_.size(); ++i)
      if (!kept.Place(*pieces_[i].kept, places[i])) throw std::bad_alloc();
    const int parts = PartsFor(count);
    RunParts(parts, [&](int part) {
      const auto [from, to] = PartRange(pieces_.size(), parts, part);
      for (size_t i = from; i < to; ++i) kept.Fill(places[i], *pieces_[i].kept);
    });
    return kept.Finish();
  }

 private:
  struct Piece {
    std::unique_ptr<EntryListBuilder> kept = std::make_unique<EntryListBuilder>();
    EntryCutter::TagFacts facts;
  };

  bool ScanPiece(size_t i, const size_t* tagBytes, ByteBuffer& buffer, LooseScreen::Marks& marks, LineStop& mine) {
    Piece& piece = pieces_[i];
    EntryListBuilder& kept = *piece.kept;
    kept.Clear();
    // Room for what a piece most often keeps, so that a piece that keeps
    // much does not grow its builder step by step.
    kept.Reserve(pieceBytes_ / 8, pieceBytes_ / 256);
    const uint64_t from = layout_.begin + i * pieceBytes_;
    std::string_view run;
    if (!PieceRun(fd_, layout_, from, std::min<uint64_t>(from + pieceBytes_, layout_.end), buffer, mine).Read(run))
      return false;
    EntryListBuilder none;
    EntryCutter cutter = tagBytes ? EntryCutter(layout_.width, *tagBytes, none)
                                  : EntryCutter(layout_.width, first_.learnt, first_.learntAscii, none);
    screen_.Mark(run, marks);
    LooseScreen::Walk walk(screen_, run, marks);
    const auto line = [&](size_t begin, size_t end) {
      const std::string_view text = run.substr(begin, end - begin);
      const bool ascii = !walk.BeyondAscii(begin, end);
      cutter.Learn(text, ascii);
      if (!walk.MayFind(begin, end, ascii)) return;
      const EntryView entry = cutter.Split(text, ascii);
      if (!keeps_(entry)) return;
      kept.Add(entry.artist, entry.song);
      kept.NoteArtistChars(ascii ? static_cast<int64_t>(entry.artist.size()) : CharCount(entry.artist));
    };
    // The lines end at CR, CR LF or LF; a tab or a Ctrl-Z leaves the list to
    // the whole reader.
    size_t begin = 0;
    size_t crLf = std::string_view::npos;  // where the LF of a CR LF stands
    for (size_t k = 0; 64 * k < run.size(); ++k) {
      for (uint64_t controls = marks.ControlBits(k); controls != 0; controls &= controls - 1) {
        const size_t at = 64 * k + static_cast<size_t>(std::countr_zero(controls));
        const char c = run[at];
        if (c == '\t' || c == '\x1a') {
          mine.other = true;
          return false;
        }
        if ((c != '\r' && c != '\n') || at == crLf) continue;
        line(begin, at);
        begin = at + 1;
        if (c == '\r' && begin < run.size() && run[begin] == '\n') crLf = begin++;
      }
    }
    if (begin < run.size()) line(begin, run.size());
    piece.facts = cutter.Facts();
    return true;
  }

  const int fd_;
  const Layout& layout_;
  const FirstLines& first_;
  const LooseScreen& screen_;
  const EntryKeep& keeps_;
  const size_t pieceBytes_;
  const int threads_;
  std::vector<Piece> pieces_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex lock_;
  LineStop stop_;  // under lock_
};

}  // namespace

SavedListRead ReadSavedList(int fd, uint64_t size, SongList& list, std::string& message, const SavedListPieces& split) {
  Layout layout;
  if (const SavedListRead found = FindLayout(fd, size, layout, message); found != SavedListRead::kRead) return found;
  EntryListBuilder entries;
  LineStop stop;
  try {
    // The entries' texts are parts of their lines; room for the most
    // entries the lines can hold costs nothing until it is filled.
    const size_t dataBytes = static_cast<size_t>(layout.end - layout.begin);
    entries.Reserve(dataBytes, dataBytes);
    SavedListPieces pieces = split;
    if (pieces.pieceBytes == 0) pieces.pieceBytes = kPiece;
    if (pieces.threads <= 0) pieces.threads = ThreadsFor(dataBytes);
    ByteBuffer buffer;
    const auto lines = [&] { return FileLines(fd, layout.begin, layout.end, stop, buffer); };
    if (pieces.threads > 1 ? !CutInPieces(fd, layout.begin, layout.end, layout.width, pieces, entries, stop)
                           : !CutAllLines(lines, layout.width, entries))
      return Stopped(stop, message);
  } catch (const std::bad_alloc&) {
    message = IoErrorText(ENOMEM);
    return SavedListRead::kFailed;
  }
  list.width = layout.width;
  list.entries = entries.Finish();
  list.listNames.clear();
  list.listOf.clear();
  SplitLineTags(list);
  return SavedListRead::kRead;
}

SavedListRead ScanSavedList(int fd, uint64_t size, const LooseScreen& screen, const EntryKeep& keeps,
                            ScannedList& list, std::string& message, const SavedListPieces& split) {
  Layout layout;
  if (const SavedListRead found = FindLayout(fd, size, layout, message); found != SavedListRead::kRead) return found;
  ScannedList scanned;
  scanned.width = layout.width;
  try {
    LineStop stop;
    FirstLines first;
    if (!ReadFirstLines(fd, layout, stop, first)) return Stopped(stop, message);
    if (first.any) {
      const size_t dataBytes = static_cast<size_t>(layout.end - layout.begin);
      SavedListPieces pieces = split;
      if (pieces.pieceBytes == 0) pieces.pieceBytes = kPiece;
      if (pieces.threads <= 0) pieces.threads = ThreadsFor(dataBytes);
      // Each piece learns the tag from the first line and its own lines, as
      // the pieces of ReadSavedList do, and keeps the entries cut with the
      // tag it holds then; those are the entries cut with the whole list's
      // tag unless the tag found takes back more than spaces of the one the
      // first line allows, and then the pieces are scanned again with it.
      PieceScan scan(fd, layout, first, screen, keeps, pieces);
      if (!scan.Scan(nullptr)) return Stopped(scan.Stop(), message);
      EntryListBuilder none;
      const EntryCutter learnt(layout.width, first.learnt, first.learntAscii, none);
      bool again = false;
      const size_t tagBytes = learnt.CombinedTag(scan.Facts(), again);
      if (again && !scan.Scan(&tagBytes)) return Stopped(scan.Stop(), message);
      const EntryView entry = EntryCutter(layout.width, tagBytes, none).Split(first.first, first.firstAscii);
      // Whether each line carries the tag of its own list is known from all
      // the songs; a list that may is left to the whole reader.
      if (MayHoldLineTags(entry.song)) return SavedListRead::kOther;
      scanned.kept = scan.Kept();
      scanned.first = SongEntry(entry.artist, entry.song);
    }
  } catch (const std::bad_alloc&) {
    message = IoErrorText(ENOMEM);
    return SavedListRead::kFailed;
  }
  list = std::move(scanned);
  return SavedListRead::kRead;
}

}  // namespace tunevault
