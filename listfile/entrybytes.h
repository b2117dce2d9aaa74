// The bytes of a list's entries, as EntryList keeps them and
// EntryListBuilder writes them: entry after entry, the artist's length, the
// artist, the song's length, the song. A length takes 7 bits a byte, low
// bits first, the top bit set on every byte but the last, so a text shorter
// than 128 bytes costs one byte more. Every 64th entry's offset is kept in a
// block index, so an entry is found by stepping over at most 63 others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tunevault::entrybytes {

constexpr size_t kBlockShift = 6;  // 64 entries a block
constexpr size_t kBlock = size_t{1} << kBlockShift;
constexpr size_t kMaxLengthBytes = 10;  // of a 64-bit length

inline const char* GetLength(const char* p, size_t& n) {
  unsigned byte = static_cast<unsigned char>(*p++);
  n = byte & 0x7F;
  for (unsigned shift = 7; byte & 0x80; shift += 7) {
    byte = static_cast<unsigned char>(*p++);
    n |= static_cast<size_t>(byte & 0x7F) << shift;
  }
  return p;
}

inline const char* SkipEntry(const char* p) {
  size_t n;
  p = GetLength(p, n);
  p = GetLength(p + n, n);
  return p + n;
}

inline char* PutLength(char* p, size_t n) {
  while (n >= 0x80) {
    *p++ = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *p++ = static_cast<char>(n);
  return p;
}

// Copies a text. A list's texts are mostly short, so one is copied in a
// few words that may overlap rather than by a call.
inline void CopyText(char* to, std::string_view text) {
  const char* from = text.data();
  const size_t n = text.size();
  const auto copyWord = [](char* t, const char* f) {
    uint64_t word;
    memcpy(&word, f, 8);
    memcpy(t, &word, 8);
  };
  if (n >= 8 && n <= 32) {
    for (size_t i = 0; i + 8 < n; i += 8) copyWord(to + i, from + i);
    copyWord(to + n - 8, from + n - 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    memcpy(&head, from, 4);
    memcpy(&tail, from + n - 4, 4);
    memcpy(to, &head, 4);
    memcpy(to + n - 4, &tail, 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 32) {
    memcpy(to, from, n);
  }
}

}  // namespace tunevault::entrybytes
