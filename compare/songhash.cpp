#include "compare/songhash.h"

#include <cstring>
#include <string>

// The hash functions are compiled into this file, where the short texts of
// songs are hashed without a call into the library.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tunevault {
namespace {

constexpr std::string_view kJoin = " - ";
// Joined texts are set apart from every key's hash.
constexpr uint64_t kJoinedSalt = 0x9E3779B97F4A7C15ull;

}  // namespace

uint64_t JoinedHash(EntryView entry) {
  // Most joined texts fit a buffer on the stack and are hashed in one go;
  // the streaming hash gives the same value for the same bytes.
  constexpr size_t kShort = 512;
  const size_t size = entry.artist.size() + kJoin.size() + entry.song.size();
  if (size <= kShort) {
    char joined[kShort];
    std::memcpy(joined, entry.artist.data(), entry.artist.size());
    std::memcpy(joined + entry.artist.size(), kJoin.data(), kJoin.size());
    std::memcpy(joined + entry.artist.size() + kJoin.size(), entry.song.data(), entry.song.size());
    return XXH3_64bits(joined, size);
  }
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, entry.artist.data(), entry.artist.size());
  XXH3_64bits_update(&state, kJoin.data(), kJoin.size());
  XXH3_64bits_update(&state, entry.song.data(), entry.song.size());
  return XXH3_64bits_digest(&state);
}

uint64_t TextHash(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

uint64_t SongHash(EntryView entry, std::string_view looseKey) {
  return looseKey.empty() ? JoinedHash(entry) ^ kJoinedSalt : TextHash(looseKey);
}

bool SameJoined(EntryView a, EntryView b) {
  if (a.artist.size() + a.song.size() != b.artist.size() + b.song.size()) return false;
  if (a.artist.size() == b.artist.size()) return a == b;
  std::string joinedA, joinedB;
  joinedA.append(a.artist).append(kJoin).append(a.song);
  joinedB.append(b.artist).append(kJoin).append(b.song);
  return joinedA == joinedB;
}

bool SameSong(EntryView a, std::string_view keyA, EntryView b, std::string_view keyB) {
  if (keyA.empty() != keyB.empty()) return false;
  return keyA.empty() ? SameJoined(a, b) : keyA == keyB;
}

}  // namespace tunevault
