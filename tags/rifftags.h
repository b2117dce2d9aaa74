// ReadWavNames and ReadAiffNames: the names of a WAV file (an ID3v2 tag in
// an "ID3 " chunk, then the RIFF INFO list's IART and INAM) and of an AIFF
// file (an ID3v2 tag in an "ID3 " chunk), as TagLib reads them. The chunks
// are walked by their headers (at most kMaxItems), never the audio; of the
// INFO list, only the artist and title, when no larger than kMaxTextBytes,
// are read and handed to TagLib's reader. False when the file does not
// begin as a WAV (RIFF ... WAVE) or AIFF (FORM ... AIFF or AIFC) file.
//
// ReadWavProperties and ReadAiffProperties: PCM audio from the format chunk
// (fmt, COMM) and the size of the data chunk (data, SSND); a data chunk
// that runs past the file's end holds what the file holds, and is cut short
// when that is well less than it declares.
#pragma once

#include <string>

#include "tags/formatproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadWavNames(TagFile& file, std::string& artist, std::string& title);
bool ReadAiffNames(TagFile& file, std::string& artist, std::string& title);

bool ReadWavProperties(TagFile& file, AudioProperties& properties);
bool ReadAiffProperties(TagFile& file, AudioProperties& properties);

}  // namespace tunevault::tagread
