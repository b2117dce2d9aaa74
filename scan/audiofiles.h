// Audio files: the file names a search lists when it lists every audio file,
// not only MP3s.
//
// An audio file's name ends in '.' and one of the extensions mp3, flac, m4a,
// aac, ogg, oga, opus, wma, wv, ape, mpc, aif, aiff or wav, in any letter
// case (ASCII letters are folded; the locale plays no part). Only the text
// after the name's last '.' counts, so "Live.flac.txt" is no audio file and
// "Best.of.opus" is one.
//
// These only look at names: what a file holds is never asked here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tunevault {

// The bytes of the name's audio extension, its '.' included (".flac" gives
// 5, ".mp3" 4), or 0 when the name is no audio file's.
size_t AudioExtensionBytes(std::string_view name);

inline bool IsAudioName(std::string_view name) { return AudioExtensionBytes(name) != 0; }

// The name's audio format: its extension in lower case, without the '.'
// ("Song.FLAC" gives "flac"); empty when the name is no audio file's.
std::string AudioFormatOf(std::string_view name);

}  // namespace tunevault
