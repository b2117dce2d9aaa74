// ReadOggNames: the names of an Ogg file (.ogg, .oga, .opus) from the Vorbis
// comment of its stream, whichever codec the stream holds: Vorbis, Opus,
// FLAC or Speex. The comment packet is read across the pages it spans by
// their headers; a field that holds a cover is skipped page by page without
// being read, and no more than kMaxItems pages are walked. False when the
// file does not begin with an Ogg page of one of those codecs.
#pragma once

#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadOggNames(TagFile& file, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
