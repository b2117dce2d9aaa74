#include "base/utf8chars.h"

#include <cstring>

namespace tunevault {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence starting at p, or 1 when there is
// none. `avail` bytes may be looked at.
size_t SequenceLength(const unsigned char* p, size_t avail) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80;  // allowed range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  if (avail < length) return 1;
  if (p[1] < low || p[1] > high) return 1;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(p[i])) return 1;
  }
  return length;
}

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

size_t CharBytesAt(std::string_view text, size_t pos) { return SequenceLength(Bytes(text) + pos, text.size() - pos); }

int64_t CharCount(std::string_view text) {
  const unsigned char* p = Bytes(text);
  const size_t size = text.size();
  int64_t count = 0;
  size_t pos = 0;
  while (pos < size) {
    // Plain ASCII, eight bytes at a time.
    if (size - pos >= 8) {
      uint64_t block;
      memcpy(&block, p + pos, 8);
      if ((block & 0x8080808080808080ull) == 0) {
        pos += 8;
        count += 8;
        continue;
      }
    }
    pos += p[pos] < 0x80 ? 1 : SequenceLength(p + pos, size - pos);
    ++count;
  }
  return count;
}

size_t SkipChars(std::string_view text, int64_t chars) {
  const unsigned char* p = Bytes(text);
  const size_t size = text.size();
  size_t pos = 0;
  int64_t n = 0;
  // Plain ASCII, eight bytes at a time.
  while (chars - n >= 8 && size - pos >= 8) {
    uint64_t block;
    memcpy(&block, p + pos, 8);
    if (block & 0x8080808080808080ull) break;
    pos += 8;
    n += 8;
  }
  for (; n < chars && pos < size; ++n) {
    pos += p[pos] < 0x80 ? 1 : SequenceLength(p + pos, size - pos);
  }
  return pos;
}

size_t PrevCharStart(std::string_view text, size_t end) {
  const unsigned char* p = Bytes(text);
  // A character of more than one byte is a lead byte and its continuation
  // bytes; every other byte is a character of its own. So look back for the
  // nearest byte that is not a continuation byte, at most three bytes before
  // the last one, and see whether its sequence ends exactly at `end`.
  const size_t last = end - 1;
  const size_t stop = last >= 3 ? last - 3 : 0;
  for (size_t j = last;; --j) {
    if (!IsContinuation(p[j])) {
      return j + SequenceLength(p + j, text.size() - j) == end ? j : last;
    }
    if (j == stop) break;
  }
  return last;
}

}  // namespace tunevault
