#include "base/utf8chars.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The characters of the sixteen bytes at p when they are ASCII and whole
// characters of two bytes (the accented letters of most Latin, Greek and
// Cyrillic names), none of them running past the sixteen; else -1, and the
// bytes are counted one character at a time.
[[gnu::always_inline]] inline int BlockChars(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
  if (high == 0) return 16;
  // As signed bytes, a lead of two bytes (C2 to DF) lies in -62 to -33 and
  // a continuation (80 to BF) below -64.
  const auto leads = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)))));
  const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))));
  if ((leads | continuations) != high || continuations != ((leads << 1) & 0xFFFFu) || (leads & 0x8000u) != 0) return -1;
  // Each continuation makes one character of two bytes.
  unsigned n = continuations - ((continuations >> 1) & 0x5555u);
  n = (n & 0x3333u) + ((n >> 2) & 0x3333u);
  n = (n + (n >> 4)) & 0x0F0Fu;
  n = (n + (n >> 8)) & 0x1Fu;
  return 16 - static_cast<int>(n);
#else
  uint64_t a, b;
  memcpy(&a, p, 8);
  memcpy(&b, p + 8, 8);
  return ((a | b) & 0x8080808080808080ull) == 0 ? 16 : -1;
#endif
}

}  // namespace

size_t CharBytesAt(std::string_view text, size_t pos) { return SequenceLength(Bytes(text) + pos, text.size() - pos); }

int64_t CharCount(std::string_view text) {
  const unsigned char* p = Bytes(text);
  const size_t size = text.size();
  int64_t count = 0;
  size_t pos = 0;
  while (pos < size) {
    // Sixteen bytes at a time while they are whole characters of one or
    // two bytes.
    if (size - pos >= 16) {
      if (const int chars = BlockChars(p + pos); chars >= 0) {
        pos += 16;
        count += chars;
        continue;
      }
      // One character at a time to the end of the block.
      for (const size_t stop = pos + 16; pos < stop; ++count) pos += SequenceLength(p + pos, size - pos);
      continue;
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
  while (n < chars && pos < size) {
    // Sixteen bytes at a time while they are whole characters of one or
    // two bytes and all of them are skipped; else one character at a time
    // to the end of the block.
    if (size - pos >= 16 && chars - n >= 16) {
      if (const int block = BlockChars(p + pos); block >= 0 && chars - n >= block) {
        pos += 16;
        n += block;
        continue;
      }
      for (const size_t stop = pos + 16; n < chars && pos < stop; ++n) pos += SequenceLength(p + pos, size - pos);
      continue;
    }
    pos += p[pos] < 0x80 ? 1 : SequenceLength(p + pos, size - pos);
    ++n;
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
