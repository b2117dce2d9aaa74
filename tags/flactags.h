// ReadFlacNames: the names of a FLAC file, from its Vorbis comment, then an
// ID3v2 tag at its start, then ID3v1 (the order TagLib gives its tags). The
// metadata blocks are walked by their headers up to the first comment
// block; pictures and the audio are never read, nor are more than kMaxItems
// blocks walked. False, too, when "fLaC" and a stream info block do not
// begin the file or follow its ID3v2 tag.
//
// ReadFlacProperties: the properties of a FLAC stream from its STREAMINFO
// block: sample rate, bits, and the length its sample count gives. The
// bitrate is that of the bytes after the metadata blocks. The last frame
// header in the file's last page says where the audio the file holds ends:
// one that begins well before the declared count makes the file cut short.
#pragma once

#include <string>

#include "tags/formatproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadFlacNames(TagFile& file, std::string& artist, std::string& title);

bool ReadFlacProperties(TagFile& file, AudioProperties& properties);

// The stream info of a FLAC stream (its 34 bytes, as in a FLAC file and in
// Ogg FLAC), read into the codec, rate, bits and `samples` (0: not known);
// false when it gives no sample rate.
bool ReadStreamInfo(std::string_view info, AudioProperties& properties, uint64_t& samples);

// Where in the `tail` bytes (the last ones of a file) the last valid FLAC
// frame header begins that agrees with the stream info `info`, and the
// first sample after that frame; false when none is found there.
bool LastFlacFrameEnd(std::string_view tail, std::string_view info, uint64_t& end);

}  // namespace tunevault::tagread
