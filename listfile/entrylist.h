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
// cheap to copy and never change once made; EntryListBuilder
// (listfile/entrylistbuilder.h) makes them.
//
// Entries are read in order by iterating, in constant time each, or by
// position, which steps over at most 63 entries (and, for a kept list,
// searches its bits); iterating may start at any position.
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
  // An iterator at entry `position` (end() at size()), found as operator[]
  // finds it: threads that share out a list each start at their part.
  const_iterator IteratorAt(size_t position) const;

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

}  // namespace tunevault
