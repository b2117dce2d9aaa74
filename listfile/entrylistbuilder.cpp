#include "listfile/entrylistbuilder.h"

#include <algorithm>
#include <cstring>

namespace tunevault {

using namespace entrybytes;

EntryListBuilder::EntryListBuilder() : storage_(std::make_shared<EntryList::Storage>()) {}

void EntryListBuilder::Reserve(size_t textBytes, size_t entries) {
  EntryList::Storage& s = *storage_;
  // Each length takes one byte, and one more for every 128 bytes of text.
  s.bytes.Reserve(s.bytes.size() + textBytes + textBytes / 64 + 2 * entries + 2 * kMaxLengthBytes);
  s.blocks.reserve(s.blocks.size() + entries / kBlock + 1);
}

void EntryListBuilder::Borrow(char* room, size_t bytes, size_t entries) {
  storage_->bytes.Borrow(room, bytes);
  storage_->blocks.reserve(entries / kBlock + 1);
}

void EntryListBuilder::Grow(size_t needed) {
  EntryList::Storage& s = *storage_;
  s.bytes.Reserve(std::max(s.bytes.size() + needed, s.bytes.capacity() * 2));
}

size_t EntryListBuilder::size() const { return storage_->count; }

void EntryListBuilder::Clear() {
  storage_->bytes.SetSize(0);
  storage_->blocks.clear();
  storage_->count = 0;
  longestArtist_ = 0;
}

bool EntryListBuilder::Place(const EntryListBuilder& piece, PiecePlace& place) {
  Storage& s = *storage_;
  const Storage& p = *piece.storage_;
  const size_t blocks = (s.count + p.count + kBlock - 1) >> kBlockShift;
  if (p.bytes.size() > s.bytes.capacity() - s.bytes.size() || blocks > s.blocks.capacity()) return false;
  place.offset = s.bytes.size();
  place.first = s.count;
  // Within the room reserved, so the blocks already filled stay where they
  // are; the piece's own are filled in with its bytes.
  s.blocks.resize(blocks);
  s.bytes.SetSize(place.offset + p.bytes.size());
  s.count += p.count;
  NoteArtistChars(piece.longestArtist_);
  return true;
}

void EntryListBuilder::Fill(const PiecePlace& place, const EntryListBuilder& piece) {
  const Storage& p = *piece.storage_;
  char* to = storage_->bytes.data();
  if (p.bytes.size() > 0) memcpy(to + place.offset, p.bytes.data(), p.bytes.size());
  // Where each of this list's 64th entries that lie in the piece begins:
  // from the piece's own 64th entry before it, stepping over the rest.
  uint64_t* blocks = storage_->blocks.data();
  for (size_t entry = (place.first + kBlock - 1) & ~(kBlock - 1); entry < place.first + p.count; entry += kBlock) {
    const size_t local = entry - place.first;
    const char* at = p.bytes.data() + p.blocks[local >> kBlockShift];
    for (size_t i = local & ~(kBlock - 1); i < local; ++i) at = SkipEntry(at);
    blocks[entry >> kBlockShift] = place.offset + static_cast<uint64_t>(at - p.bytes.data());
  }
}

EntryList EntryListBuilder::Finish() {
  EntryList list;
  list.longestArtist_ = longestArtist_;
  list.size_ = storage_->count;
  if (storage_->count > 0) {
    storage_->bytes.Shrink();
    list.storage_ = std::move(storage_);
  }
  storage_ = std::make_shared<EntryList::Storage>();
  longestArtist_ = 0;
  return list;
}

}  // namespace tunevault
