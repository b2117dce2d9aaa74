// The entries of a song list: (artist, song) pairs in order.
//
// SongEntry holds its own texts; it is the form for a handful of entries
// written out by hand. EntryList holds a whole list compactly: all its texts
// lie in one buffer, each entry as its artist and its song, each preceded by
// its length in one byte (two or more for texts of 128 bytes and longer), so
// an entry costs its texts and two bytes, and a list never takes much more
// memory than the lines it was read from, even a list of empty lines.
// Entries are read as EntryViews: views into that buffer, valid as long as
// any EntryList that shares it lives.
//
// A list made from another one's entries (Kept) shares the other's buffer
// and only records which of its entries it keeps, one bit each. Lists are
// cheap to copy and never change once made; EntryListBuilder makes them.
//
// Entries are read in order by iterating, in constant time each, or by
// position, which steps over at most 63 entries (and, for a kept list,
// searches its bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytebuffer.h"

namespace tunevault {

struct SongEntry {
  std::string artist;
  std::string song;

  SongEntry() = default;
  SongEntry(std::string_view artistText, std::string_view songText) : artist(artistText), song(songText) {}
  bool operator==(const SongEntry&) const = default;
};

struct EntryView {
  std::string_view artist;
  std::string_view song;

  bool operator==(const EntryView&) const = default;
  bool operator==(const SongEntry& entry) const { return artist == entry.artist && song == entry.song; }
};

class EntryList {
 public:
  class const_iterator;
  using iterator = const_iterator;
  using value_type = EntryView;
  using size_type = size_t;

  EntryList() = default;
  // Copies the texts into a buffer of the list's own.
  EntryList(std::initializer_list<SongEntry> entries);
  EntryList(const std::vector<SongEntry>& entries);  // NOLINT: lists given by hand convert freely

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  EntryView operator[](size_t position) const;
  const_iterator begin() const;
  const_iterator end() const;

  // The length in characters of the longest artist of the list these
  // entries were read from (or made of), which a list kept from it and a
  // cleared one still carry: a saved side pads its artists from it.
  int64_t LongestArtist() const { return longestArtist_; }

  // The entries at the positions whose flag is set (`keep` has size()
  // flags), in order, sharing this list's texts.
  EntryList Kept(const std::vector<bool>& keep) const;
  // No entries, with the same LongestArtist().
  EntryList Cleared() const;

  // The entry whose bytes begin at `offset` in this list's buffer, as an
  // iterator's offset() gives it: code that keeps many entries at hand (an
  // index over the list) keeps these numbers instead of the texts.
  EntryView AtOffset(uint64_t offset) const;
  // Where that entry's bytes lie, to ask for them ahead of time.
  const char* BytesAt(uint64_t offset) const { return reinterpret_cast<const char*>(StorageBytes()) + offset; }

  // The memory this list holds, its shared buffer counted whole.
  size_t MemoryBytes() const;

  friend bool operator==(const EntryList& a, const EntryList& b);
  friend bool operator==(const EntryList& a, const std::vector<SongEntry>& b);

 private:
  friend class EntryListBuilder;
  // The texts, entry after entry: the artist's length, the artist, the
  // song's length, the song. A length takes 7 bits a byte, low bits first,
  // the top bit set on every byte but the last.
  struct Storage {
    ByteBuffer bytes;
    std::vector<uint64_t> blocks;  // where entries 0, 64, 128, ... begin
    size_t count = 0;
  };
  struct Selection;

  // The storage index of the entry at `position`.
  size_t StorageIndex(size_t position) const;
  const void* StorageBytes() const;

  std::shared_ptr<const Storage> storage_;
  std::shared_ptr<const Selection> kept_;  // null: every entry of the storage
  size_t size_ = 0;
  int64_t longestArtist_ = 0;
};

class EntryList::const_iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = EntryView;
  using difference_type = std::ptrdiff_t;
  using reference = EntryView;
  using pointer = void;

  const_iterator() = default;
  EntryView operator*() const { return current_; }
  const_iterator& operator++();
  const_iterator operator++(int) {
    const_iterator before = *this;
    ++*this;
    return before;
  }
  // Iterators of one list are equal when they stand at the same entry.
  bool operator==(const const_iterator& other) const { return left_ == other.left_; }
  // Where the current entry's bytes begin in the list's buffer.
  uint64_t offset() const { return static_cast<uint64_t>(at_ - base_); }

 private:
  friend class EntryList;
  void Decode();

  const char* base_ = nullptr;
  const uint64_t* blocks_ = nullptr;
  const char* at_ = nullptr;    // the current entry's bytes
  const char* next_ = nullptr;  // just past them
  EntryView current_;
  size_t left_ = 0;  // entries from the current one to the end
  const Selection* kept_ = nullptr;
  size_t index_ = 0;  // the current entry's storage index
};

// Makes an EntryList, entry by entry.
//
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
    Copy(p, artist);
    p = PutLength(p + artist.size(), song.size());
    Copy(p, song);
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
  static constexpr size_t kMaxLengthBytes = 10;  // of a 64-bit length

  static char* PutLength(char* p, size_t n) {
    while (n >= 0x80) {
      *p++ = static_cast<char>((n & 0x7F) | 0x80);
      n >>= 7;
    }
    *p++ = static_cast<char>(n);
    return p;
  }
  void Grow(size_t needed);
  // Copies a text. A list's texts are mostly short, so one is copied in a
  // few words that may overlap rather than by a call.
  static void Copy(char* to, std::string_view text) {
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

  std::shared_ptr<Storage> storage_;
  int64_t longestArtist_ = 0;
};

}  // namespace tunevault
