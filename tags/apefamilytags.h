// The readers of WavPack (.wv), Monkey's Audio (.ape) and Musepack (.mpc)
// files, which keep their tags at the end as TagLib reads them: APE, then
// ID3v1 (tags/tailtags.h). False when the file does not begin with its
// format's mark ("wvpk"; "MAC "; "MPCK" or "MP+"), which Monkey's Audio and
// Musepack files may put after an ID3v2 tag.
#pragma once

#include <string>

#include "tags/formatproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadWavPackNames(TagFile& file, std::string& artist, std::string& title);
bool ReadMonkeysAudioNames(TagFile& file, std::string& artist, std::string& title);
bool ReadMusepackNames(TagFile& file, std::string& artist, std::string& title);

// The properties from the stream's first header: WavPack's first block
// (its flags, rate and count of samples; the last block header in the
// file's last page says how much of it the file holds), Monkey's Audio's
// header (old and new layouts; the frame data's declared size against the
// file's), and Musepack's SV7 header or SV8 stream header packet. The
// bitrate is that of the bytes between the header and the tags at the end.
bool ReadWavPackProperties(TagFile& file, AudioProperties& properties);
bool ReadMonkeysAudioProperties(TagFile& file, AudioProperties& properties);
bool ReadMusepackProperties(TagFile& file, AudioProperties& properties);

}  // namespace tunevault::tagread
