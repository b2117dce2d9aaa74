/*
 * Walks the metadata blocks to the first Vorbis comment and falls back to the ID3 tags. Once the
 * stream info block has been seen, every way out of the loop without names leads to that fallback.
 */
#include "tags/flactags.h"

#include <taglib/id3v2header.h>

#include <cstdint>
#include <optional>

#include "tags/id3v2names.h"
#include "tags/tailtags.h"
#include "tags/xiphnames.h"

namespace tunevault::tagread {

namespace {

constexpr uint32_t kStreamInfo = 0;
constexpr uint32_t kVorbisComment = 4;

}  // namespace

bool ReadFlacNames(TagFile& file, std::string& artist, std::string& title) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  long at = id3v2 ? static_cast<long>(id3v2->completeTagSize()) : 0;
  if (!file.StartsWith(at, "fLaC")) return false;
  at += 4;
  for (unsigned int block = 0; block < kMaxItems; ++block) {
    const uint32_t header = BigEndian32(file.Peek(at, 4));
    // A short read means the file ended inside a block header, so the value just computed is not
    // used.
    if (file.Peek(at, 4).size() < 4) break;
    // For example, 0x84000028 is the last block, of type 4, with 40 bytes after its 4-byte header.
    const uint32_t type = (header >> 24) & 0x7F;
    const bool last = (header & 0x80000000u) != 0;
    const long length = static_cast<long>(header & 0xFFFFFF);
    if (block == 0 && type != kStreamInfo) return false;
    if (type == kVorbisComment) {
      FileRange comment(file, at + 4, at + 4 + length);
      if (ReadXiphNames(comment, artist, title)) return true;
      break;  // TagLib reads the first comment block only
    }
    if (last) break;
    at += 4 + length;
  }
  // The ID3v2 header found at the start is used again here, and ID3v1 is tried only if that tag
  // gives no names.
  return (id3v2 && ReadId3v2Names(file, 0, *id3v2, artist, title)) || ReadId3v1Names(file, artist, title);
}

}  // namespace tunevault::tagread
