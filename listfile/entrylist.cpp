/*
 * Reads entries from one shared buffer in which lengths and texts follow each other, so an entry
 * is found by stepping over those before it. The offset of every 64th entry is recorded, and a
 * lookup jumps to the nearest one at or before its target and steps from there. A kept list lays a
 * bitmap over the same buffer, which turns its positions into storage indexes first. Iterators
 * hold plain pointers into both, so a list that shares them must outlive them.
 */
#include "listfile/entrylist.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/utf8chars.h"
#include "listfile/entrybytes.h"
#include "listfile/entrylistbuilder.h"

namespace tunevault {

// Which entries of a storage a list keeps: bit i of the words is entry i.
struct EntryList::Selection {
  // Word w covers the same entries as block w of the storage, so one shift finds both.
  std::vector<uint64_t> words;
  // Words that keep 3, 0 and 2 entries give 0, 3, 3.
  std::vector<size_t> before;  // entries kept in the words before each word
};

namespace {

using namespace entrybytes;

// The first set bit at or after `from`, or `limit` when there is none.
size_t NextSetBit(const std::vector<uint64_t>& words, size_t from, size_t limit) {
  if (from >= limit) return limit;
  size_t w = from >> kBlockShift;
  // Bits below `from` are masked off in its own word only: 70 starts in word 1 without its low six
  // bits.
  uint64_t bits = words[w] & (~uint64_t{0} << (from & (kBlock - 1)));
  while (bits == 0) {
    if (++w == words.size()) return limit;
    bits = words[w];
  }
  return (w << kBlockShift) + static_cast<size_t>(std::countr_zero(bits));
}

}  // namespace

void EntryList::const_iterator::Decode() {
  size_t n;
  const char* p = GetLength(at_, n);
  current_.artist = std::string_view(p, n);
  p = GetLength(p + n, n);
  current_.song = std::string_view(p, n);
  next_ = p + n;
}

EntryList::const_iterator& EntryList::const_iterator::operator++() {
  // Past the last entry there may be no bytes to decode; a `left_` of 0 is what equals end().
  if (--left_ == 0) {
    at_ = next_;
    return *this;
  }
  if (kept_ == nullptr) {
    at_ = next_;
    ++index_;
  } else {
    // `left_` is still above 0, so a later bit is set and the limit is never reached.
    const size_t target = NextSetBit(kept_->words, index_ + 1, SIZE_MAX);
    const char* p = next_;
    size_t i = index_ + 1;
    // Far ahead: start from the target's block.
    if ((target >> kBlockShift) != (i >> kBlockShift)) {
      // From entry 5 to 200 this starts at block 3, entry 192, and steps over 8 entries instead of
      // 194.
      p = base_ + blocks_[target >> kBlockShift];
      i = target & ~(kBlock - 1);
    }
    for (; i < target; ++i) p = SkipEntry(p);
    at_ = p;
    index_ = target;
  }
  Decode();
  return *this;
}

EntryList::EntryList(std::initializer_list<SongEntry> entries) : EntryList(std::vector<SongEntry>(entries)) {}

EntryList::EntryList(const std::vector<SongEntry>& entries) {
  EntryListBuilder builder;
  size_t bytes = 0;
  for (const SongEntry& entry : entries) bytes += entry.artist.size() + entry.song.size();
  builder.Reserve(bytes, entries.size());
  for (const SongEntry& entry : entries) {
    builder.Add(entry.artist, entry.song);
    builder.NoteArtistChars(CharCount(entry.artist));
  }
  *this = builder.Finish();
}

size_t EntryList::StorageIndex(size_t position) const {
  if (kept_ == nullptr) return position;
  // The word that holds the entry, then the bit within it.
  const std::vector<size_t>& before = kept_->before;
  // The last word whose count is not above the position, which passes over empty words: with
  // counts 0, 3, 3, position 3 lies in word 2.
  const size_t w = static_cast<size_t>(std::upper_bound(before.begin(), before.end(), position) - before.begin()) - 1;
  uint64_t bits = kept_->words[w];
  // Each round drops the lowest set bit, leaving the wanted entry's bit lowest.
  for (size_t skip = position - before[w]; skip > 0; --skip) bits &= bits - 1;
  return (w << kBlockShift) + static_cast<size_t>(std::countr_zero(bits));
}

EntryView EntryList::operator[](size_t position) const {
  const size_t index = StorageIndex(position);
  const char* p = storage_->bytes.data() + storage_->blocks[index >> kBlockShift];
  for (size_t i = index & ~(kBlock - 1); i < index; ++i) p = SkipEntry(p);
  return AtOffset(static_cast<uint64_t>(p - storage_->bytes.data()));
}

const void* EntryList::StorageBytes() const { return storage_ ? storage_->bytes.data() : nullptr; }

EntryView EntryList::AtOffset(uint64_t offset) const {
  // Only borrowed for Decode(); `offset` must be the start of an entry, as nothing here checks it.
  const_iterator it;
  it.at_ = storage_->bytes.data() + offset;
  it.Decode();
  return it.current_;
}

EntryList::const_iterator EntryList::begin() const { return IteratorAt(0); }

EntryList::const_iterator EntryList::IteratorAt(size_t position) const {
  const_iterator it;
  // Also covers an empty list, which may have no storage to point into.
  if (position >= size_) return it;
  it.left_ = size_ - position;
  it.base_ = storage_->bytes.data();
  it.blocks_ = storage_->blocks.data();
  it.index_ = StorageIndex(position);
  const char* p = it.base_ + storage_->blocks[it.index_ >> kBlockShift];
  for (size_t i = it.index_ & ~(kBlock - 1); i < it.index_; ++i) p = SkipEntry(p);
  it.at_ = p;
  if (kept_ != nullptr) it.kept_ = kept_.get();
  it.Decode();
  return it;
}

EntryList::const_iterator EntryList::end() const { return const_iterator(); }

EntryList EntryList::Kept(const std::vector<bool>& keep) const {
  const size_t count = static_cast<size_t>(std::count(keep.begin(), keep.end(), true));
  if (count == size_ && keep.size() == size_) return *this;
  EntryList list = Cleared();
  // Without storage, the empty result does not keep the texts alive.
  if (count == 0) return list;

  // The new bits stand for storage entries, not positions in this list, so selections never stack:
  // keeping the second of storage entries 5 and 9 sets bit 9.
  auto selection = std::make_shared<Selection>();
  selection->words.assign((storage_->count + kBlock - 1) >> kBlockShift, 0);
  size_t position = 0;
  auto mark = [&](size_t index) {
    if (position < keep.size() && keep[position])
      selection->words[index >> kBlockShift] |= uint64_t{1} << (index & (kBlock - 1));
    ++position;
  };
  if (kept_ == nullptr) {
    for (size_t i = 0; i < size_; ++i) mark(i);
  } else {
    for (size_t w = 0; w < kept_->words.size(); ++w) {
      for (uint64_t bits = kept_->words[w]; bits != 0; bits &= bits - 1)
        mark((w << kBlockShift) + static_cast<size_t>(std::countr_zero(bits)));
    }
  }
  selection->before.resize(selection->words.size());
  size_t kept = 0;
  for (size_t w = 0; w < selection->words.size(); ++w) {
    selection->before[w] = kept;
    kept += static_cast<size_t>(std::popcount(selection->words[w]));
  }
  list.storage_ = storage_;
  list.kept_ = std::move(selection);
  // Counted from the bits set, since flags beyond the last entry set none.
  list.size_ = kept;
  return list;
}

EntryList EntryList::Cleared() const {
  EntryList list;
  list.longestArtist_ = longestArtist_;
  return list;
}

size_t EntryList::MemoryBytes() const {
  size_t bytes = sizeof(*this);
  if (storage_) bytes += sizeof(Storage) + storage_->bytes.capacity() + storage_->blocks.capacity() * sizeof(uint64_t);
  if (kept_) {
    bytes += sizeof(Selection) + kept_->words.capacity() * sizeof(uint64_t) + kept_->before.capacity() * sizeof(size_t);
  }
  return bytes;
}

bool operator==(const EntryList& a, const EntryList& b) {
  // The sizes must be compared first, because std::equal is given no end for `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const EntryList& a, const std::vector<SongEntry>& b) {
  if (a.size() != b.size()) return false;
  auto it = b.begin();
  for (const EntryView entry : a) {
    if (!(entry == *it++)) return false;
  }
  return true;
}

}  // namespace tunevault
