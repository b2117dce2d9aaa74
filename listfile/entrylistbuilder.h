// EntryListBuilder: makes an EntryList (listfile/entrylist.h), entry by
// entry or in pieces on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "listfile/entrybytes.h"
#include "listfile/entrylist.h"

namespace tunevault {

// A list may also be made in pieces on several threads at once, each piece
// in a builder of its own: Place() gives each piece, in list order and one
// at a time, its room in the whole list's builder, and Fill() copies it
// there, for several pieces at once. The whole builder must have had room
// reserved for all of them (Reserve), so that nothing of it moves while
// pieces are filled in.
class EntryListBuilder {
 public:
  EntryListBuilder();
  // Makes room for `entries` entries whose texts take `textBytes` bytes in
  // all. Room that is never filled costs no memory.
  void Reserve(size_t textBytes, size_t entries);
  // Makes an empty builder of a piece keep its entries' bytes in the
  // `bytes` bytes at `room`, as long as they fit, with room for the index
  // of `entries` entries. `room` must outlive the builder, which is never
  // Finish()ed.
  void Borrow(char* room, size_t bytes, size_t entries);
  void Add(std::string_view artist, std::string_view song) {
    Storage& s = *storage_;
    const size_t needed = artist.size() + song.size() + 2 * kMaxLengthBytes;
    if (s.bytes.capacity() - s.bytes.size() < needed) Grow(needed);
    if ((s.count & 63) == 0) s.blocks.push_back(s.bytes.size());
    char* p = PutLength(s.bytes.data() + s.bytes.size(), artist.size());
    CopyText(p, artist);
    p = PutLength(p + artist.size(), song.size());
    CopyText(p, song);
    s.bytes.SetSize(static_cast<size_t>(p + song.size() - s.bytes.data()));
    ++s.count;
  }
  // The length in characters of an artist added, for LongestArtist().
  void NoteArtistChars(int64_t chars) {
    if (chars > longestArtist_) longestArtist_ = chars;
  }
  size_t size() const;
  // The bytes the entries added take.
  size_t Bytes() const { return storage_->bytes.size(); }
  // Drops every entry added, keeping the room.
  void Clear();
  EntryList Finish();

  // Where a piece goes: its bytes' offset and its first entry's index.
  struct PiecePlace {
    size_t offset = 0;
    size_t first = 0;
  };
  // Takes room for the entries of `piece` after the entries so far, as if
  // they were added now. False when the room reserved is too small.
  bool Place(const EntryListBuilder& piece, PiecePlace& place);
  // Copies the entries of `piece` to the room Place() gave them.
  void Fill(const PiecePlace& place, const EntryListBuilder& piece);

 private:
  using Storage = EntryList::Storage;
  static constexpr size_t kMaxLengthBytes = entrybytes::kMaxLengthBytes;
  static char* PutLength(char* p, size_t n) { return entrybytes::PutLength(p, n); }
  static void CopyText(char* to, std::string_view text) { entrybytes::CopyText(to, text); }
  void Grow(size_t needed);
  std::shared_ptr<Storage> storage_;
  int64_t longestArtist_ = 0;
};

}  // namespace tunevault
