// ReadAudioTags: a song's artist and title from the tags inside an audio
// file of any format the search lists with "All audio files", chosen by the
// extension of `name` in any letter case:
//
//   mp3               ID3v2, APE, ID3v1 (exactly as ReadSongTags)
//   aac               the same, in an ADTS stream
//   flac              Vorbis comment, ID3v2, ID3v1
//   ogg, oga, opus    Vorbis comment (Vorbis, Opus, FLAC or Speex in Ogg)
//   m4a               MP4 items (moov/udta/meta/ilst)
//   wma               ASF content description
//   wv, ape, mpc      APE, ID3v1
//   wav               ID3v2 chunk, RIFF INFO list
//   aif, aiff         ID3v2 chunk
//
// The first of a file's tags, in that order, that holds both a non-empty
// artist and a non-empty title gives both, as UTF-8, without white space at
// either end. Returns false, with both texts untouched, as ReadSongTags does:
// when no tag holds both, when the file cannot be opened or read, is not a
// plain file, or is not of the format its extension names. A name with any
// other extension gives false without the file being opened.
//
// Same parameters and rules as ReadSongTags (tags/songtags.h): a SongNamesFn
// (scan/foundsong.h), safe on several threads at once, nothing written, only
// what holds the artist and title read (never the audio or pictures), within
// the limits of tags/tagfile.h whatever a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tags/audioproperties.h"

namespace tunevault {

// With `properties`, the same open file also gives its audio properties, and
// the album and track of its tags, as ReadAudioProperties reads them
// (tags/audioproperties.h); they are set whenever the file opens, whatever
// the names.
bool ReadAudioTags(int dirfd, const char* name, std::string& artist, std::string& title, int64_t* bytes = nullptr,
                   AudioProperties* properties = nullptr);

// Whether ReadAudioTags reads files with this extension (without its dot,
// in any letter case).
bool ReadsAudioTagsOf(std::string_view extension);

}  // namespace tunevault
