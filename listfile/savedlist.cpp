#include "listfile/savedlist.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytebuffer.h"
#include "listfile/entrycutter.h"
#include "base/ioerror.h"
#include "base/utf8chars.h"
#include "listfile/widthline.h"
#include "table/parallelparts.h"

namespace tunevault {
namespace {

constexpr int kFooterLines = 7;
constexpr size_t kChunk = 256 * 1024;  // stays in the processor's cache
constexpr size_t kTailBlock = 64 * 1024;
// A list is cut on several threads in pieces of this size, one thread for
// every kBytesPerThread of it, as far as the machine has threads.
constexpr size_t kPiece = 120 * 1024;
constexpr size_t kBytesPerThread = 1024 * 1024;

int ThreadsFor(size_t bytes) {
  static const size_t machine = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>(bytes / kBytesPerThread, 1, machine));
}
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Reads [offset, offset + size) of the file in full. 0, an errno value, or
// -1 when the file ended early (it was cut while it was read).
int ReadAt(int fd, char* out, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return -1;
    out += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return 0;
}

// The first CR or LF in [p, end), or end; `ascii` says whether every byte
// before it is ASCII, which spares the cutter looking again, and `odd`
// whether a tab or a Ctrl-Z came first, which this pass leaves to the whole
// reader. Control bytes are rare in a list, so each block of bytes is
// looked at once for any of them, and only the ones found are looked at
// again.
const char* FindLineEnd(const char* p, const char* end, bool& ascii, bool& odd) {
  unsigned high = 0;
  const auto special = [&](char c) { return c == '\r' || c == '\n' || c == '\t' || c == '\x1a'; };
#if defined(__SSE2__)
  const __m128i lastControl = _mm_set1_epi8(0x1f);
  const auto controls = [&](__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes)));
  };
  for (; end - p >= 32; p += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    unsigned hits = controls(a) | controls(b) << 16;
    const unsigned bytes = static_cast<unsigned>(_mm_movemask_epi8(a)) | static_cast<unsigned>(_mm_movemask_epi8(b))
                                                                             << 16;
    for (; hits != 0; hits &= hits - 1) {
      const int at = std::countr_zero(hits);
      if (!special(p[at])) continue;
      odd = p[at] == '\t' || p[at] == '\x1a';
      ascii = (high | (bytes & ((1u << at) - 1))) == 0;
      return p + at;
    }
    high |= bytes;
  }
#endif
  for (; p < end; ++p) {
    if (special(*p)) {
      odd = *p == '\t' || *p == '\x1a';
      break;
    }
    high |= static_cast<unsigned char>(*p) & 0x80;
  }
  ascii = high == 0;
  return p;
}

// The end of the file read backwards: where its last seven lines begin and
// what its last line holds, split as the reader splits lines going forward
// (a line end at the very end opens no line; CR LF is one line end).
class Tail {
 public:
  Tail(int fd, uint64_t begin, uint64_t size) : fd_(fd), begin_(begin), start_(size), size_(size) {}

  // False when reading failed (error()) or there is nothing to read.
  bool Find() {
    uint64_t end = size_;
    if (end == begin_) return false;
    if (!Have(end - 1)) return false;
    if (At(end - 1) == '\n') {
      --end;
      if (end > begin_ && Have(end - 1) && At(end - 1) == '\r') --end;
    } else if (At(end - 1) == '\r') {
      --end;
    }
    if (error_ != 0) return false;
    for (int line = 1;; ++line) {
      uint64_t start = end;
      while (start > begin_) {
        if (!Have(start - 1)) return false;
        const char c = At(start - 1);
        if (c == '\r' || c == '\n') break;
        --start;
      }
      if (line == 1) last_.assign(text_, static_cast<size_t>(start - start_), static_cast<size_t>(end - start));
      if (line == kFooterLines || start == begin_) {
        footer_ = start;
        return true;
      }
      // The line end before this line.
      end = start - 1;
      if (At(end) == '\n' && end > begin_ && Have(end - 1) && At(end - 1) == '\r') --end;
      if (error_ != 0) return false;
    }
  }

  uint64_t footer() const { return footer_; }
  const std::string& last() const { return last_; }
  // Whether the footer holds a Ctrl-Z.
  bool FooterHoldsCtrlZ() const {
    return std::string_view(text_).substr(static_cast<size_t>(footer_ - start_)).find('\x1a') != std::string_view::npos;
  }
  int error() const { return error_; }

 private:
  // Reads back far enough that `offset` is held; blocks double, so a long
  // last line costs no more than reading it once.
  bool Have(uint64_t offset) {
    while (offset < start_) {
      const size_t block = static_cast<size_t>(std::min<uint64_t>(std::max(kTailBlock, text_.size()), start_ - begin_));
      std::string earlier(block, '\0');
      if (const int error = ReadAt(fd_, earlier.data(), block, start_ - block); error != 0) {
        error_ = error;
        return false;
      }
      text_.insert(0, earlier);
      start_ -= block;
    }
    return true;
  }
  char At(uint64_t offset) const { return text_[static_cast<size_t>(offset - start_)]; }

  int fd_;
  uint64_t begin_;
  uint64_t start_;  // the file offset of text_'s first byte
  uint64_t size_;
  std::string text_;
  std::string last_;
  uint64_t footer_ = 0;
  int error_ = 0;
};

// Why the data lines stopped before their end: reading failed (an errno
// value), or a tab or Ctrl-Z came.
struct Stop {
  int error = 0;
  bool other = false;
};

// The data lines, [begin, end) of the file, read a piece at a time into a
// buffer that stays in the processor's cache; or, for one piece of the
// list, only the lines that begin in [from, limit), the first of them being
// the first line that begins there. Every byte of the lines given is looked
// at for a tab or a Ctrl-Z, which stops them.
class FileLines {
 public:
  FileLines(int fd, uint64_t begin, uint64_t end, Stop& stop, ByteBuffer& buffer)
      : FileLines(fd, begin, begin, end, end, stop, buffer) {}
  FileLines(int fd, uint64_t begin, uint64_t from, uint64_t limit, uint64_t end, Stop& stop, ByteBuffer& buffer)
      : fd_(fd), next_(from), limit_(limit), end_(end), stop_(stop), buffer_(buffer), start_(from), seek_(from > begin) {
    buffer_.SetSize(0);
    if (limit - from < kChunk) chunk_ = ChunkFor(static_cast<size_t>(limit - from));
  }

  // The bytes read at a time for pieces of `pieceBytes`: a piece and what
  // is read past it.
  static size_t ChunkFor(size_t pieceBytes) { return std::min(kChunk, pieceBytes + 2 * kLook); }

  bool Failed() const { return stop_.error != 0 || stop_.other; }
  void CutWith(EntryCutter& cutter, std::string_view line) const { cutter.Cut(line, ascii_); }
  // Whether the line last given is ASCII.
  bool Ascii() const { return ascii_; }

  bool Next(std::string_view& line) {
    if (seek_) {
      seek_ = false;
      if (!Seek()) return false;
    }
    for (;;) {
      const char* data = buffer_.data();
      const char* p = data + pos_;
      const char* end = data + buffer_.size();
      // The lines of this piece end with the last that begins before its
      // limit; the next piece's begin there.
      if (start_ + pos_ >= limit_) return false;
      bool odd = false;
      const char* stop = FindLineEnd(p, end, ascii_, odd);
      if (odd) {
        stop_.other = true;
        return false;
      }
      // A CR at the end of the buffer may be the first half of CR LF.
      if (stop < end && !(*stop == '\r' && stop + 1 == end && next_ < end_)) {
        line = std::string_view(p, static_cast<size_t>(stop - p));
        pos_ = static_cast<size_t>(stop - data) + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
        return true;
      }
      if (next_ == end_) {
        // The last data line always ends before the footer; anything else
        // is one more line.
        if (p == end) return false;
        line = std::string_view(p, static_cast<size_t>(end - p));
        pos_ = buffer_.size();
        return true;
      }
      if (!Refill()) return false;
    }
  }

 private:
  static constexpr size_t kLook = 4096;  // read past a piece's limit, or to find its first line

  // Moves next_ to the first line that begins at or after it: just after
  // it when the byte before ends a line, else after the next line end (CR
  // LF being one). False when no line of the piece begins before its limit,
  // or reading failed.
  bool Seek() {
    char look[kLook];
    bool ended = false;  // a line end was just passed...
    bool cr = false;     // ...and it was a CR
    for (uint64_t at = next_ - 1; at < end_;) {
      const size_t size = static_cast<size_t>(std::min<uint64_t>(kLook, end_ - at));
      if (const int error = ReadAt(fd_, look, size, at); error != 0) {
        stop_.error = error < 0 ? EIO : error;
        return false;
      }
      for (size_t i = 0; i < size; ++i, ++at) {
        const char c = look[i];
        if (ended) {
          if (cr && c == '\n') {
            cr = false;
            continue;
          }
          next_ = start_ = at;
          return at < limit_;
        }
        if (c == '\r' || c == '\n') {
          ended = true;
          cr = c == '\r';
        } else if (at >= limit_) {
          return false;  // the line that goes on past the limit is an earlier piece's
        }
      }
    }
    return false;
  }

  // Keeps the line begun and reads the next piece after it.
  bool Refill() {
    const size_t kept = buffer_.size() - pos_;
    if (kept > 0 && pos_ > 0) memmove(buffer_.data(), buffer_.data() + pos_, kept);
    start_ += pos_;
    buffer_.SetSize(kept);
    pos_ = 0;
    try {
      buffer_.Reserve(std::max(chunk_, 2 * kept));
    } catch (const std::bad_alloc&) {
      stop_.error = ENOMEM;
      return false;
    }
    // Up to a little past the limit, and as far again as the line begun
    // past it, so that a long line costs no more than reading it twice.
    const uint64_t want = next_ < limit_ ? limit_ - next_ + kLook : std::max<uint64_t>(kLook, kept);
    const size_t room = static_cast<size_t>(std::min({uint64_t{buffer_.capacity() - kept}, end_ - next_, want}));
    char* to = buffer_.data() + kept;
    if (const int error = ReadAt(fd_, to, room, next_); error != 0) {
      stop_.error = error < 0 ? EIO : error;
      return false;
    }
    next_ += room;
    buffer_.SetSize(kept + room);
    return true;
  }

  int fd_;
  uint64_t next_;   // the file offset of the next byte to read
  uint64_t limit_;  // no line that begins here or later is given
  uint64_t end_;
  Stop& stop_;
  ByteBuffer& buffer_;
  uint64_t start_;  // the file offset of the buffer's first byte
  size_t pos_ = 0;
  size_t chunk_ = kChunk;  // bytes read at a time, at most
  bool seek_;
  bool ascii_ = false;  // of the line last given
};

// The list's data lines [begin, end) cut in pieces on threads at once, as
// `split` says.
//
// Each thread takes the next piece not yet taken and cuts its lines into a
// builder of the piece's own. The pieces take their room in `entries` in
// list order as soon as each piece and all before it are cut, whichever
// thread finishes the one that was missing, and any thread then copies a
// placed piece there; so the list comes out as one thread would have made
// it, and no thread waits for a slower one while it has room for another
// piece. The builders go back to be used again once copied; when all that
// may be held at once are taken, a thread waits for one.
//
// The tag is learnt by each piece from the list's first line and its own
// lines, and found for the whole list from what they all learnt; when a
// piece cut its lines with a tag that the whole list takes back more than
// spaces of, the pieces are all cut again with the tag found.
//
// False when a piece stopped (`stop` says why).
bool CutInPieces(int fd, uint64_t begin, uint64_t end, int32_t width, const SavedListPieces& split,
                 EntryListBuilder& entries, Stop& stop) {
  const size_t pieceBytes = split.pieceBytes;
  const int threads = split.threads;
  // The first line, which every piece learns the tag from.
  std::string first;
  bool firstAscii = false;
  {
    ByteBuffer buffer;
    FileLines lines(fd, begin, begin, begin + 1, end, stop, buffer);
    std::string_view line;
    if (!lines.Next(line)) return !lines.Failed();
    first.assign(line);
    firstAscii = lines.Ascii();
  }
  EntryListBuilder none;
  const EntryCutter learnt(width, first, firstAscii, none);

  struct Piece {
    std::unique_ptr<EntryListBuilder> entries;  // while it is cut, placed and copied
    EntryCutter::TagFacts facts;
    EntryListBuilder::PiecePlace place;
    size_t bytes = 0;
    bool cut = false;
  };
  const size_t count = static_cast<size_t>((end - begin + pieceBytes - 1) / pieceBytes);
  // Builders held at once: two for each thread, and as many more as a
  // quarter of the list's bytes would fill, the most a piece cut from
  // them would take; and the bytes of pieces cut and not yet copied, held
  // while a slower thread cuts a piece before them, at most an eighth of
  // the list's bytes or 4 MB.
  const size_t most = 2 * static_cast<size_t>(threads) + (end - begin) / 4 / (2 * pieceBytes);
  const size_t budget =
      split.heldBytes > 0 ? split.heldBytes : std::max<size_t>(static_cast<size_t>(end - begin) / 8, 4 << 20);

  // The memory the threads work in is taken at once, before they start, in
  // large pages: while threads are at work, every change to the memory map
  // and every fresh page makes them wait for each other. Each thread reads
  // into a part of it, and each builder keeps its piece in a part of its
  // own unless the piece grows past it.
  const size_t readBytes = FileLines::ChunkFor(pieceBytes);
  const size_t pieceRoom = pieceBytes + pieceBytes / 4;
  ByteBuffer room;
  room.Reserve(static_cast<size_t>(threads) * readBytes + most * pieceRoom);
  std::vector<ByteBuffer> buffers(static_cast<size_t>(threads));
  for (size_t i = 0; i < buffers.size(); ++i) buffers[i].Borrow(room.data() + i * readBytes, readBytes);

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Piece> pieces;
  std::vector<std::unique_ptr<EntryListBuilder>> spare;
  std::vector<size_t> toCopy;  // placed, not yet copied
  size_t made = 0, taken = 0, placed = 0, copied = 0;
  size_t staged = 0;  // bytes of the pieces cut and not yet copied
  bool failed = false;
  EntryCutter::TagFacts facts;  // of the pieces placed
  const auto newBuilder = [&] {
    auto builder = std::make_unique<EntryListBuilder>();
    builder->Borrow(room.data() + buffers.size() * readBytes + made * pieceRoom, pieceRoom, pieceBytes / 32);
    ++made;
    return builder;
  };
  for (int i = 0; i < 2 * threads; ++i) spare.push_back(newBuilder());

  // The pieces, with the tag learnt as they go or (tagBytes given) with
  // the tag found.
  const auto cut = [&](const size_t* tagBytes) {
    pieces.clear();
    pieces.resize(count);
    taken = placed = copied = staged = 0;
    RunParts(threads, [&](int part) {
      ByteBuffer& buffer = buffers[static_cast<size_t>(part)];
      Stop mine;
      std::unique_lock<std::mutex> held(lock);
      const auto fail = [&] {
        if (!held.owns_lock()) held.lock();
        if (!failed) stop = mine;
        failed = true;
        changed.notify_all();
      };
      try {
        while (!failed) {
          if (!toCopy.empty()) {
            Piece& piece = pieces[toCopy.back()];
            toCopy.pop_back();
            held.unlock();
            entries.Fill(piece.place, *piece.entries);
            held.lock();
            spare.push_back(std::move(piece.entries));
            staged -= piece.bytes;
            ++copied;
            changed.notify_all();
            continue;
          }
          if (taken == count) {
            if (copied == count) break;
            changed.wait(held);
            continue;
          }
          std::unique_ptr<EntryListBuilder> builder;
          if (staged >= budget) {
            // The pieces cut wait for one before them that another thread
            // is cutting.
            changed.wait(held);
            continue;
          } else if (!spare.empty()) {
            builder = std::move(spare.back());
            spare.pop_back();
          } else if (made < most) {
            builder = newBuilder();
          } else {
            changed.wait(held);
            continue;
          }
          const size_t i = taken++;
          held.unlock();

          builder->Clear();
          const uint64_t from = begin + i * pieceBytes;
          FileLines lines(fd, begin, from, std::min<uint64_t>(from + pieceBytes, end), end, mine, buffer);
          EntryCutter cutter = tagBytes ? EntryCutter(width, *tagBytes, *builder)
                                        : EntryCutter(width, first, firstAscii, *builder);
          for (std::string_view line; lines.Next(line);) lines.CutWith(cutter, line);
          if (lines.Failed()) return fail();

          held.lock();
          pieces[i].bytes = builder->Bytes();
          staged += pieces[i].bytes;
          pieces[i].entries = std::move(builder);
          pieces[i].facts = cutter.Facts();
          pieces[i].cut = true;
          for (; placed < count && pieces[placed].cut; ++placed) {
            Piece& next = pieces[placed];
            if (!entries.Place(*next.entries, next.place)) {
              mine.error = ENOMEM;
              return fail();
            }
            facts &= next.facts;
            toCopy.push_back(placed);
          }
          changed.notify_all();
        }
      } catch (const std::bad_alloc&) {
        mine.error = ENOMEM;
        fail();
      }
    });
    return !failed;
  };
  if (!cut(nullptr)) return false;
  bool again = false;
  const size_t tagBytes = learnt.CombinedTag(facts, again);
  if (!again) return true;
  entries.Clear();
  return cut(&tagBytes);
}

}  // namespace

SavedListRead ReadSavedList(int fd, uint64_t size, SongList& list, std::string& message, const SavedListPieces& split) {
  char mark[3] = {};
  const size_t head = static_cast<size_t>(std::min<uint64_t>(size, 3));
  if (const int error = ReadAt(fd, mark, head, 0); error != 0) return SavedListRead::kOther;
  const std::string_view start(mark, head);
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return SavedListRead::kOther;
  const uint64_t begin = start == kUtf8Mark ? kUtf8Mark.size() : 0;

  Tail tail(fd, begin, size);
  if (!tail.Find()) {
    if (tail.error() == 0) return SavedListRead::kOther;
    message = IoErrorText(tail.error() < 0 ? EIO : tail.error());
    return SavedListRead::kFailed;
  }
  int32_t width = 0;
  const std::string_view last = tail.last();
  if (tail.FooterHoldsCtrlZ() || !ParseWidth(last.substr(SkipChars(last, 2)), width)) return SavedListRead::kOther;

  EntryListBuilder entries;
  Stop stop;
  try {
    // The entries' texts are parts of their lines; room for the most
    // entries the lines can hold costs nothing until it is filled.
    const size_t dataBytes = static_cast<size_t>(tail.footer() - begin);
    entries.Reserve(dataBytes, dataBytes);
    SavedListPieces pieces = split;
    if (pieces.pieceBytes == 0) pieces.pieceBytes = kPiece;
    if (pieces.threads <= 0) pieces.threads = ThreadsFor(dataBytes);
    ByteBuffer buffer;
    const auto lines = [&] { return FileLines(fd, begin, tail.footer(), stop, buffer); };
    if (pieces.threads > 1 ? !CutInPieces(fd, begin, tail.footer(), width, pieces, entries, stop)
                           : !CutAllLines(lines, width, entries)) {
      if (stop.error == 0) return SavedListRead::kOther;
      message = IoErrorText(stop.error);
      return SavedListRead::kFailed;
    }
  } catch (const std::bad_alloc&) {
    message = IoErrorText(ENOMEM);
    return SavedListRead::kFailed;
  }
  list.width = width;
  list.entries = entries.Finish();
  return SavedListRead::kRead;
}

}  // namespace tunevault
