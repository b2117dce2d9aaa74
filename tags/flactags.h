// ReadFlacNames: the names of a FLAC file, from its Vorbis comment, then an
// ID3v2 tag at its start, then ID3v1 (the order TagLib gives its tags). The
// metadata blocks are walked by their headers up to the first comment
// block; pictures and the audio are never read, nor are more than kMaxItems
// blocks walked. False, too, when "fLaC" and a stream info block do not
// begin the file or follow its ID3v2 tag.
#pragma once

#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadFlacNames(TagFile& file, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
