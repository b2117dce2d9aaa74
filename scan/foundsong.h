// FoundSong: one MP3 file a search found, and how it becomes the next row.
//
// A row's artist and song name come from the file's tags when the caller's
// SongNamesFn gives both, spaced as the name split spaces them ("Band " and
// " Tune"); otherwise from SplitSongName of the file's name, without its
// extension (four bytes for an MP3, ".flac" for a FLAC file). Every row adds
// one to the song count and its size to the total, and sets the found-any
// flag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "scan/namescache.h"
#include "tags/audioproperties.h"
#include "table/maintablestate.h"

namespace tunevault {

// Reads a song's artist and title from the file itself. `dirfd` is an open
// descriptor of the folder that holds `name` (or AT_FDCWD with `name` a
// path). Returns true, with both texts set and not empty, when the file gives
// both; false leaves the row to the name split. May be called on several
// threads at once.
//
// `bytes`, when not null, says the caller has not sized the file yet: a
// function that opens the file sets it to the size of what it opened (the
// file a link leads to) when that is a plain file and to -1 when it is not,
// which spares the caller looking the name up once more; where it leaves
// `bytes` as it was, the caller sizes the file itself.
//
// `properties`, when not null, asks for the file's audio properties too
// (with the album and track of its tags), which a reader that opens the file
// sets whatever the names (tags/audioproperties.h); one that does not read
// them leaves them as they were.
using SongNamesFn = std::function<bool(int dirfd, const char* name, std::string& artist, std::string& title,
                                       int64_t* bytes, AudioProperties* properties)>;

// A row of a search, as its texts: views valid during the call only.
struct FoundSong {
  int32_t row = 0;  // its entry row: the song count with it counted
  std::string_view artist, song;
  int64_t bytes = 0;
  std::string_view folder;  // the folder's path, ending with '/'
  std::string_view name;    // the file's name in it
  // The file's identity, when the search was asked to look it up.
  const FileIdentity* identity = nullptr;
  // The file's audio properties, when its names were read from its tags.
  const AudioProperties* properties = nullptr;
};

// Receives the rows of a search in table order.
class SongRowSink {
 public:
  virtual void AddRow(const FoundSong& song) = 0;

 protected:
  ~SongRowSink() = default;
};

// The row texts `songNames` reads from the file `name` in the folder `dirfd`:
// true with `artist` + " " and " " + title when it gives both, false (the
// texts then unspecified) when it gives no names or no function is set.
// `bytes` and `properties` as for SongNamesFn.
bool NamesFromFile(const SongNamesFn& songNames, int dirfd, const char* name, std::string& artist,
                   std::string& song, int64_t* bytes = nullptr, AudioProperties* properties = nullptr);

// Counts a file into `state` and hands it to `rows` as the next row: with
// `named`, `artist` and `song` as NamesFromFile gave them, otherwise the
// name split of `name`.
void AddFoundSong(SongRowSink& rows, MainTableState& state, std::string_view folder, std::string_view name,
                  int64_t bytes, bool named, std::string_view artist, std::string_view song,
                  const FileIdentity* identity = nullptr, const AudioProperties* properties = nullptr);

}  // namespace tunevault
