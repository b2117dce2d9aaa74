// SplitSongName: the artist and song name cut out of an MP3 file's name.
//
// The name is expected to read artist, " - ", song name, ".mp3". The split is
// at the first (leftmost) space, hyphen-minus, space in a row; only that exact
// byte sequence counts. The artist is everything before the hyphen (so it
// ends with the space before it); the song name is everything after the
// hyphen (so it begins with the space after it) up to, not including, the
// last four bytes, which are dropped as they stand. Later " - " stay in the
// song name. Without a " - " the artist is the whole name, extension
// included, and the song name is empty.
//
// A name of another audio file (such as "Artist - Song.flac") is cut the
// same way, with its own extension dropped instead of four bytes: the
// caller says how many bytes that is.
//
// Works on bytes: names need not be valid UTF-8. The results view the
// argument and live as long as it does.
#pragma once

#include <cstddef>
#include <string_view>

namespace tunevault {

struct SongName {
  std::string_view artist;
  std::string_view song;
};

SongName SplitSongName(std::string_view fileName);

// The same split with the last `extensionBytes` bytes dropped from the song
// name instead of four.
SongName SplitSongName(std::string_view fileName, size_t extensionBytes);

}  // namespace tunevault
