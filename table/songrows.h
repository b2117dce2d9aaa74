// SongRows: the entry rows of a song list held compactly, for lists too big
// to keep three strings per row as a SongTable does.
//
// Each row is an artist, a song name and a size in bytes. The texts live in
// large blocks of bytes that never move, each text behind its length and the
// song followed by the size, so a row costs its texts and two offsets into
// the blocks: 32-bit ones while the blocks hold less than 4 GiB, 64-bit ones
// past that. An artist equal to the one of the row added before shares its
// bytes, as the songs of one folder mostly do. Rows are numbered from 0 in
// their current order; texts are byte strings.
//
// Rows may also keep where their file was found, as its folder (ending
// with '/', shared with the row added before when it is the same, so that
// rows of one folder give the same bytes) and its name in it; a SongRows
// either keeps that for every row or for none. So too with the audio
// properties a tags search read (RowProperties, packed), which
// AddProperties gives the row added last.
//
// Sort puts the rows in the order SortSongRows gives the same rows as entry
// rows 1..N of a table, whose column 2 holds MegabyteText of the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "table/rowproperties.h"

namespace tunevault {

class SongRows {
 public:
  size_t size() const { return songs_.size(); }
  std::string_view Artist(size_t row) const { return store_.Text(artists_[row]); }
  // True when the row's artist is the very text of the row before's, as
  // the rows of one folder mostly share it: a run of rows with one artist.
  bool SharesArtist(size_t row) const { return row != 0 && artists_[row] == artists_[row - 1]; }
  std::string_view Song(size_t row) const { return store_.Text(songs_[row]); }
  int64_t Bytes(size_t row) const { return store_.NumberAfter(songs_[row]); }

  void Add(std::string_view artist, std::string_view song, int64_t bytes);
  void Add(std::string_view artist, std::string_view song, int64_t bytes, std::string_view folder,
           std::string_view name);

  bool HasFiles() const { return names_.size() != 0; }

  void AddProperties(const AudioProperties& properties) { properties_.Add(properties); }
  bool HasProperties() const { return properties_.size() != 0; }
  PropertiesView Properties(size_t row) const { return properties_.Get(row); }
  std::string_view Folder(size_t row) const { return store_.Text(folders_[row]); }
  std::string_view Name(size_t row) const { return store_.Text(names_[row]); }

  // Keeps the first `count` rows (at most size()); the bytes of the others
  // stay in the blocks until the rows go.
  void Truncate(size_t count);

  // Orders the rows by `column` (0 the artist, 1 the song, 2 the size text;
  // any other value leaves them as they are), ascending or inverted.
  void Sort(int column, bool inverted);

  // Offsets into the blocks, 32-bit until one needs more; then all of them
  // are widened to 64 bits once.
  class Offsets {
   public:
    size_t size() const { return wide_ ? wideAt_.size() : narrowAt_.size(); }
    uint64_t operator[](size_t k) const { return wide_ ? wideAt_[k] : narrowAt_[k]; }
    uint64_t back() const { return (*this)[size() - 1]; }
    bool Wide() const { return wide_; }
    void push_back(uint64_t offset);
    void resize(size_t count);
    // Puts the offsets in the order `order` gives: order[k] is the position,
    // before, of the offset that ends at position k.
    void Reorder(const std::vector<int>& order);

   private:
    bool wide_ = false;
    std::vector<uint32_t> narrowAt_;
    std::vector<uint64_t> wideAt_;
  };

 private:
  // Blocks of bytes that never move, addressed by one offset across them:
  // each text is kept behind its length (LEB128), a song with its size
  // after it (zigzag LEB128), and never runs from one block into the next.
  class Store {
   public:
    uint64_t Keep(std::string_view text);
    uint64_t Keep(std::string_view text, int64_t number);
    std::string_view Text(uint64_t at) const;
    // The number kept after the text at `at`.
    int64_t NumberAfter(uint64_t at) const;

   private:
    // Room for `bytes` bytes in one piece: the offset of the first.
    uint64_t Room(size_t bytes);
    const unsigned char* At(uint64_t at) const;

    std::vector<std::unique_ptr<unsigned char[]>> owned_;
    std::vector<unsigned char*> blocks_;  // block k holds offsets k * kBlockBytes on
    uint64_t end_ = 0;                    // the offset of the next free byte
  };

  Store store_;
  Offsets artists_, songs_, folders_, names_;
  RowProperties properties_;
};

}  // namespace tunevault
