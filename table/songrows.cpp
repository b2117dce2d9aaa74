/*
 * Keeps each row's texts as bytes appended to large blocks and each row itself as a few offsets
 * into them. Adding a row encodes its texts through the store and pushes the offsets it returns;
 * reading decodes a text in place from its offset. Sorting and truncating touch only the offset
 * columns and the properties, never the stored bytes, so these columns must stay in step with one
 * another.
 */
#include "table/songrows.h"

#include <cstring>

#include "base/parallelparts.h"
#include "table/exchangeorder.h"
#include "table/keyranks.h"

namespace tunevault {

namespace {

constexpr unsigned kBlockBits = 20;
constexpr size_t kBlockBytes = size_t{1} << kBlockBits;

// The bytes a LEB128 number takes.
size_t NumberBytes(uint64_t value) {
  size_t bytes = 1;
  for (; value >= 0x80; value >>= 7) ++bytes;
  return bytes;
}

unsigned char* PutNumber(unsigned char* at, uint64_t value) {
  // Low seven bits go first, with the top bit set on every byte but the last: 300 becomes 0xAC,
  // 0x02.
  for (; value >= 0x80; value >>= 7) *at++ = static_cast<unsigned char>(value | 0x80);
  *at++ = static_cast<unsigned char>(value);
  return at;
}

// Returns the position just past the number. Only a byte below 0x80 ends the loop, so `at` must
// point at something PutNumber wrote.
const unsigned char* GetNumber(const unsigned char* at, uint64_t& value) {
  value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const unsigned char byte = *at++;
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return at;
  }
}

// Sizes below 0 as small numbers too, so that a size takes few bytes either way.
uint64_t Zigzag(int64_t value) {
  // The sign moves into the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3.
  return (static_cast<uint64_t>(value) << 1) ^ (value < 0 ? ~uint64_t{0} : uint64_t{0});
}
int64_t Unzigzag(uint64_t value) {
  return static_cast<int64_t>((value >> 1) ^ (uint64_t{0} - (value & 1)));
}

template <class T>
void ReorderValues(std::vector<T>& values, const std::vector<int>& order) {
  // Built beside the old values, because a position may still be read after its new value is
  // known.
  std::vector<T> sorted(order.size());
  const int parts = PartsFor(order.size());
  RunParts(parts, [&](int part) {
    for (auto [k, end] = PartRange(order.size(), parts, part); k < end; ++k)
      sorted[k] = values[static_cast<size_t>(order[k])];
  });
  values.swap(sorted);
}

}  // namespace

void SongRows::Offsets::push_back(uint64_t offset) {
  // Offset 4294967295 still fits the narrow form; the next one moves all of them over. The switch
  // is never undone, not even by resize.
  if (!wide_ && offset > UINT32_MAX) {
    wideAt_.assign(narrowAt_.begin(), narrowAt_.end());
    narrowAt_ = std::vector<uint32_t>();
    wide_ = true;
  }
  if (wide_)
    wideAt_.push_back(offset);
  else
    narrowAt_.push_back(static_cast<uint32_t>(offset));
}

void SongRows::Offsets::resize(size_t count) {
  if (wide_)
    wideAt_.resize(count);
  else
    narrowAt_.resize(count);
}

void SongRows::Offsets::Reorder(const std::vector<int>& order) {
  if (wide_)
    ReorderValues(wideAt_, order);
  else
    ReorderValues(narrowAt_, order);
}

uint64_t SongRows::Store::Room(size_t bytes) {
  // An end exactly on a block boundary has no block yet, so the first test fails there and a new
  // one is made.
  const bool fits = (end_ >> kBlockBits) < blocks_.size() && (end_ & (kBlockBytes - 1)) + bytes <= kBlockBytes;
  if (!fits) {
    // A new block from the next block's start, or for a text longer than a
    // block, as many blocks as it needs in one piece.
    const size_t count = (bytes + kBlockBytes - 1) / kBlockBytes;
    // Skips what is left of the last block: with one block and end_ at 1048570, a request for 10
    // bytes is placed at 1048576.
    end_ = static_cast<uint64_t>(blocks_.size()) << kBlockBits;
    owned_.push_back(std::make_unique_for_overwrite<unsigned char[]>(count * kBlockBytes));
    // A long text's blocks are neighbours in one allocation, so it can be read straight across
    // their boundaries.
    for (size_t k = 0; k < count; ++k) blocks_.push_back(owned_.back().get() + k * kBlockBytes);
  }
  const uint64_t at = end_;
  end_ += bytes;
  return at;
}

const unsigned char* SongRows::Store::At(uint64_t at) const {
  return blocks_[at >> kBlockBits] + (at & (kBlockBytes - 1));
}

uint64_t SongRows::Store::Keep(std::string_view text) {
  const uint64_t at = Room(NumberBytes(text.size()) + text.size());
  unsigned char* to = PutNumber(blocks_[at >> kBlockBits] + (at & (kBlockBytes - 1)), text.size());
  if (!text.empty()) std::memcpy(to, text.data(), text.size());
  return at;
}

uint64_t SongRows::Store::Keep(std::string_view text, int64_t number) {
  const uint64_t zigzag = Zigzag(number);
  const uint64_t at = Room(NumberBytes(text.size()) + text.size() + NumberBytes(zigzag));
  unsigned char* to = PutNumber(blocks_[at >> kBlockBits] + (at & (kBlockBytes - 1)), text.size());
  if (!text.empty()) std::memcpy(to, text.data(), text.size());
  PutNumber(to + text.size(), zigzag);
  return at;
}

// The view points into the block itself, so it stays valid while more texts are added.
std::string_view SongRows::Store::Text(uint64_t at) const {
  uint64_t length = 0;
  const unsigned char* text = GetNumber(At(at), length);
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(length)};
}

// Only for offsets from the Keep that takes a number; after other texts come unrelated bytes.
int64_t SongRows::Store::NumberAfter(uint64_t at) const {
  uint64_t length = 0;
  const unsigned char* text = GetNumber(At(at), length);
  uint64_t zigzag = 0;
  GetNumber(text + length, zigzag);
  return Unzigzag(zigzag);
}

void SongRows::Add(std::string_view artist, std::string_view song, int64_t bytes) {
  const size_t rows = size();
  // Reusing the offset is what SharesArtist later detects. Only the previous row is compared, so
  // an artist that returns after another is stored again.
  artists_.push_back(rows != 0 && Artist(rows - 1) == artist ? artists_.back() : store_.Keep(artist));
  songs_.push_back(store_.Keep(song, bytes));
}

void SongRows::Add(std::string_view artist, std::string_view song, int64_t bytes, std::string_view folder,
                   std::string_view name) {
  Add(artist, song, bytes);
  // Counted from folders_, since the call above has already raised size() by one.
  const size_t rows = folders_.size();
  folders_.push_back(rows != 0 && Folder(rows - 1) == folder ? folders_.back() : store_.Keep(folder));
  names_.push_back(store_.Keep(name));
}

void SongRows::Truncate(size_t count) {
  if (count >= size()) return;
  artists_.resize(count);
  songs_.resize(count);
  if (HasFiles()) {
    folders_.resize(count);
    names_.resize(count);
  }
  properties_.Truncate(count);
}

void SongRows::Sort(int column, bool inverted) {
  if (size() < 2 || column < 0 || column > 2) return;
  // The order is worked out in full before any column moves, as the ranks are read from the rows
  // in their present places.
  const std::vector<int> order = ExchangeOrder(KeyRanks(*this, column, inverted));
  artists_.Reorder(order);
  songs_.Reorder(order);
  if (HasFiles()) {
    folders_.Reorder(order);
    names_.Reorder(order);
  }
  if (HasProperties()) properties_.Reorder(order);
}

}  // namespace tunevault
