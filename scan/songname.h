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
// Works on bytes: names need not be valid UTF-8. The results view the
// argument and live as long as it does.
#pragma once

#include <string_view>

namespace tunevault {

struct SongName {
  std::string_view artist;
  std::string_view song;
};

SongName SplitSongName(std::string_view fileName);

}  // namespace tunevault
