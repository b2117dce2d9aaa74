// The readers of WavPack (.wv), Monkey's Audio (.ape) and Musepack (.mpc)
// files, which keep their tags at the end as TagLib reads them: APE, then
// ID3v1 (tags/tailtags.h). False when the file does not begin with its
// format's mark ("wvpk"; "MAC "; "MPCK" or "MP+"), which Monkey's Audio and
// Musepack files may put after an ID3v2 tag.
#pragma once

#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadWavPackNames(TagFile& file, std::string& artist, std::string& title);
bool ReadMonkeysAudioNames(TagFile& file, std::string& artist, std::string& title);
bool ReadMusepackNames(TagFile& file, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
