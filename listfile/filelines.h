// FileLines: the data lines of a list file, read a piece at a time into a
// buffer that stays in the processor's cache, never holding the file whole.
//
// A line ends at CR, CR LF or a lone LF, as the whole reader splits lines.
// Lines are given as views into the buffer, valid until the next call. The
// lines may be all of [begin, end), or, for one piece of a list cut on
// several threads, only those that begin in [from, limit): the first of them
// is the first line that begins there, and the last the last that begins
// before the limit, so pieces that meet give every line exactly once. Every
// byte given is looked at for a tab or a Ctrl-Z, which stops the lines: such
// a list is left to the whole reader.
#pragma once

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytebuffer.h"
#include "base/ioerror.h"
#include "listfile/entrycutter.h"

namespace tunevault {

// Reads [offset, offset + size) of the file in full. 0, an errno value, or
// kChangedWhileRead when the file ended early (it was cut while it was
// read).
int ReadAt(int fd, char* out, size_t size, uint64_t offset);

// The first CR or LF in [p, end), or end; `ascii` says whether every byte
// before it is ASCII, which spares the cutter looking again, and `odd`
// whether a tab or a Ctrl-Z came first, which this pass leaves to the whole
// reader. Control bytes are rare in a list, so each block of bytes is
// looked at once for any of them, and only the ones found are looked at
// again.
inline const char* FindLineEnd(const char* p, const char* end, bool& ascii, bool& odd) {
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

// Why the data lines stopped before their end: reading failed (an errno
// value, or kChangedWhileRead), or a tab or Ctrl-Z came.
struct LineStop {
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
  static constexpr size_t kChunk = 256 * 1024;  // stays in the processor's cache

  FileLines(int fd, uint64_t begin, uint64_t end, LineStop& stop, ByteBuffer& buffer)
      : FileLines(fd, begin, begin, end, end, stop, buffer) {}
  FileLines(int fd, uint64_t begin, uint64_t from, uint64_t limit, uint64_t end, LineStop& stop, ByteBuffer& buffer)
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
        stop_.error = error;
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
      stop_.error = error;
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
  LineStop& stop_;
  ByteBuffer& buffer_;
  uint64_t start_;  // the file offset of the buffer's first byte
  size_t pos_ = 0;
  size_t chunk_ = kChunk;  // bytes read at a time, at most
  bool seek_;
  bool ascii_ = false;  // of the line last given
};

}  // namespace tunevault
