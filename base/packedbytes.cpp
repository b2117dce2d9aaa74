#include "base/packedbytes.h"

#include <zlib.h>

namespace tunevault {

uint32_t Checksum(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes its length as a 32-bit count: long texts go in pieces.
  constexpr size_t kPiece = size_t{1} << 30;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t piece = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(piece));
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace tunevault
