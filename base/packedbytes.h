// PackedWriter and PackedReader: numbers and texts packed into bytes, for
// records kept in files, and read back with every length checked.
//
// A number takes 7 bits a byte, low bits first, the top bit set on every
// byte but the last (signed numbers zig-zag, so small negative ones stay
// short); a text is its length so packed, then its bytes. A reader never
// reads past its bytes: a record cut short or holding a length too long
// turns it bad, and every later read gives zero or nothing.
// Checksum() is the CRC-32 of the bytes, which a record keeps beside them
// to tell damage a file system or a disk did from what was written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tunevault {

class PackedWriter {
 public:
  void Number(uint64_t value) {
    while (value >= 0x80) {
      bytes_.push_back(static_cast<char>(value | 0x80));
      value >>= 7;
    }
    bytes_.push_back(static_cast<char>(value));
  }
  void Signed(int64_t value) {
    Number((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
  }
  void Text(std::string_view text) {
    Number(text.size());
    bytes_.append(text);
  }
  std::string& Bytes() { return bytes_; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class PackedReader {
 public:
  explicit PackedReader(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Number() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= bytes_.size()) break;
      const auto byte = static_cast<unsigned char>(bytes_[at_++]);
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    bad_ = true;
    return 0;
  }
  int64_t Signed() {
    const uint64_t value = Number();
    return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
  }
  std::string_view Text() {
    const uint64_t size = Number();
    if (bad_ || size > bytes_.size() - at_) {
      bad_ = true;
      return {};
    }
    const std::string_view text = bytes_.substr(at_, size);
    at_ += size;
    return text;
  }
  bool Bad() const { return bad_; }
  // Where the next read begins, and a jump there (past the end turns it bad).
  size_t Offset() const { return at_; }
  void Skip(size_t bytes) {
    if (bytes > bytes_.size() - at_) {
      bad_ = true;
      at_ = bytes_.size();
      return;
    }
    at_ += bytes;
  }
  bool AtEnd() const { return at_ >= bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  bool bad_ = false;
};

uint32_t Checksum(std::string_view bytes);

}  // namespace tunevault
