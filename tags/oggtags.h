// ReadOggNames: the names of an Ogg file (.ogg, .oga, .opus) from the Vorbis
// comment of its stream, whichever codec the stream holds: Vorbis, Opus,
// FLAC or Speex. The comment packet is read across the pages it spans by
// their headers; a field that holds a cover is skipped page by page without
// being read, and no more than kMaxItems pages are walked. False when the
// file does not begin with an Ogg page of one of those codecs.
#pragma once

#include <string>

#include "tags/formatproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadOggNames(TagFile& file, std::string& artist, std::string& title);

// The properties of an Ogg stream of Vorbis, Opus or FLAC: the codec and
// rate from its identification header, the length from its last page's
// granule position (less Opus's pre-skip), the bitrate from the bytes after
// the header pages in the file's first 4 KB. A stream whose last page is
// missing or not whole is cut short (by the count of samples FLAC
// declares, or after its last whole page).
bool ReadOggProperties(TagFile& file, AudioProperties& properties);

}  // namespace tunevault::tagread
