#include "listfile/savedlist.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "listfile/bytebuffer.h"
#include "listfile/entrycutter.h"
#include "listfile/ioerror.h"
#include "listfile/utf8chars.h"
#include "listfile/widthline.h"

namespace tunevault {
namespace {

constexpr int kFooterLines = 7;
constexpr size_t kChunk = 256 * 1024;  // stays in the processor's cache
constexpr size_t kTailBlock = 64 * 1024;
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
// before it is ASCII, which spares the cutter looking again.
const char* FindLineEnd(const char* p, const char* end, bool& ascii) {
  unsigned high = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 32; p += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const unsigned hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf)))) |
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)))) << 16;
    const unsigned bytes = static_cast<unsigned>(_mm_movemask_epi8(a)) | static_cast<unsigned>(_mm_movemask_epi8(b))
                                                                             << 16;
    if (hits != 0) {
      const int at = std::countr_zero(hits);
      ascii = (high | (bytes & ((1u << at) - 1))) == 0;
      return p + at;
    }
    high |= bytes;
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\r' || *p == '\n') break;
    high |= static_cast<unsigned char>(*p) & 0x80;
  }
  ascii = high == 0;
  return p;
}

// Whether [p, end) holds a tab or a Ctrl-Z, which this pass leaves to the
// whole reader.
bool HoldsTabOrCtrlZ(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t'), eof = _mm_set1_epi8('\x1a');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, eof))) != 0) return true;
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\t' || *p == '\x1a') return true;
  }
  return false;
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
// buffer that stays in the processor's cache.
class FileLines {
 public:
  FileLines(int fd, uint64_t begin, uint64_t end, Stop& stop) : fd_(fd), next_(begin), end_(end), stop_(stop) {}

  bool Failed() const { return stop_.error != 0 || stop_.other; }
  void CutWith(EntryCutter& cutter, std::string_view line) const { cutter.Cut(line, ascii_); }

  bool Next(std::string_view& line) {
    for (;;) {
      const char* data = buffer_.data();
      const char* p = data + pos_;
      const char* end = data + buffer_.size();
      const char* stop = FindLineEnd(p, end, ascii_);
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
  // Keeps the line begun and reads the next piece after it.
  bool Refill() {
    const size_t kept = buffer_.size() - pos_;
    if (kept > 0 && pos_ > 0) memmove(buffer_.data(), buffer_.data() + pos_, kept);
    buffer_.SetSize(kept);
    pos_ = 0;
    try {
      buffer_.Reserve(std::max(kChunk, 2 * kept));
    } catch (const std::bad_alloc&) {
      stop_.error = ENOMEM;
      return false;
    }
    const size_t room = static_cast<size_t>(std::min<uint64_t>(buffer_.capacity() - kept, end_ - next_));
    char* to = buffer_.data() + kept;
    if (const int error = ReadAt(fd_, to, room, next_); error != 0) {
      stop_.error = error < 0 ? EIO : error;
      return false;
    }
    next_ += room;
    buffer_.SetSize(kept + room);
    if (HoldsTabOrCtrlZ(to, to + room)) {
      stop_.other = true;
      return false;
    }
    return true;
  }

  int fd_;
  uint64_t next_;
  uint64_t end_;
  Stop& stop_;
  ByteBuffer buffer_;
  size_t pos_ = 0;
  bool ascii_ = false;  // of the line last given
};

}  // namespace

SavedListRead ReadSavedList(int fd, uint64_t size, SongList& list, std::string& message) {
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
    const auto lines = [&] { return FileLines(fd, begin, tail.footer(), stop); };
    if (!CutAllLines(lines, width, entries)) {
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
