/*
 * Turns a file a search found into a table row. NamesFromFile tries the file's tags; its result
 * and texts then go to AddFoundSong, which falls back on the file name, updates the running
 * counters and passes the row on.
 */
#include "scan/foundsong.h"

#include "scan/audiofiles.h"
#include "scan/songname.h"

namespace tunevault {

bool NamesFromFile(const SongNamesFn& songNames, int dirfd, const char* name, std::string& artist,
                   std::string& song, int64_t* bytes, AudioProperties* properties) {
  if (!songNames) return false;
  artist.clear();
  song.clear();
  std::string title;
  // A reader may have set bytes and properties even when this returns false for a missing artist
  // or title.
  if (!songNames(dirfd, name, artist, title, bytes, properties) || artist.empty() || title.empty()) return false;
  artist.push_back(' ');
  song.reserve(title.size() + 1);
  song.push_back(' ');
  song.append(title);
  return true;
}

void AddFoundSong(SongRowSink& rows, MainTableState& state, std::string_view folder, std::string_view name,
                  int64_t bytes, bool named, std::string_view artist, std::string_view song,
                  const FileIdentity* identity, const AudioProperties* properties) {
  state.foundAny = true;
  FoundSong found;
  // Counted before use: with songCount 0 the first file gets row 1.
  found.row = ++state.songCount;
  if (named) {
    found.artist = artist;
    found.song = song;
  } else {
    // An MP3's name loses its last four bytes, another audio file's name its
    // own extension.
    const size_t extension = AudioExtensionBytes(name);
    // "Song.flac" drops 5 bytes; a name without a known extension drops 4.
    const SongName split = SplitSongName(name, extension != 0 ? extension : 4);
    found.artist = split.artist;
    found.song = split.song;
  }
  found.bytes = bytes;
  found.folder = folder;
  found.name = name;
  found.identity = identity;
  found.properties = properties;
  state.totalBytes += bytes;
  rows.AddRow(found);
}

}  // namespace tunevault
