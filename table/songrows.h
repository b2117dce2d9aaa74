// SongRows: the entry rows of a song list held compactly, for lists too big
// to keep three strings per row as a SongTable does.
//
// Each row is an artist, a song name and a size in bytes. The texts live in
// large blocks of bytes that never move, so a row costs its texts and a few
// words; an artist equal to the one of the row added before shares its
// bytes, as the songs of one folder mostly do. Rows are numbered from 0 in
// their current order; texts are byte strings.
//
// Rows may also keep where their file was found, as its folder (ending
// with '/', shared with the row added before when it is the same) and its
// name in it; a SongRows either keeps that for every row or for none. So
// too with the audio properties a tags search read (RowProperties, packed),
// which AddProperties gives the row added last.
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
  size_t size() const { return artists_.size(); }
  std::string_view Artist(size_t row) const { return artists_[row]; }
  std::string_view Song(size_t row) const { return songs_[row]; }
  int64_t Bytes(size_t row) const { return bytes_[row]; }

  void Add(std::string_view artist, std::string_view song, int64_t bytes);
  void Add(std::string_view artist, std::string_view song, int64_t bytes, std::string_view folder,
           std::string_view name);

  bool HasFiles() const { return !names_.empty(); }

  void AddProperties(const AudioProperties& properties) { properties_.Add(properties); }
  bool HasProperties() const { return properties_.size() != 0; }
  PropertiesView Properties(size_t row) const { return properties_.Get(row); }
  std::string_view Folder(size_t row) const { return folders_[row]; }
  std::string_view Name(size_t row) const { return names_[row]; }

  // Keeps the first `count` rows (at most size()); the bytes of the others
  // stay in the blocks until the rows go.
  void Truncate(size_t count);

  // Orders the rows by `column` (0 the artist, 1 the song, 2 the size text;
  // any other value leaves them as they are), ascending or inverted.
  void Sort(int column, bool inverted);

 private:
  // Blocks of bytes that hold texts and never move.
  class Store {
   public:
    std::string_view Keep(std::string_view text);

   private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t left_ = 0;  // bytes free at the end of the last block
    char* next_ = nullptr;
  };

  Store store_;
  std::vector<std::string_view> artists_, songs_, folders_, names_;
  std::vector<int64_t> bytes_;
  RowProperties properties_;
};

}  // namespace tunevault
