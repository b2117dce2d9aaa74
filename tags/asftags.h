// ReadAsfNames: the names of an ASF file (.wma) from the title and author of
// its content description object, where TagLib reads them. The header's
// objects are walked by their sizes (at most kMaxItems); only that object's
// two texts are read, never the extended descriptions with their pictures.
// False when the file does not begin with an ASF header object.
#pragma once

#include <string>

#include "tags/formatproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadAsfNames(TagFile& file, std::string& artist, std::string& title);

// The properties of an ASF file: its length from the file properties (the
// play duration less the preroll), the codec, rate, bitrate and bits from
// its first audio stream's properties. A file shorter than the size those
// declare holds that part of its length.
bool ReadAsfProperties(TagFile& file, AudioProperties& properties);

}  // namespace tunevault::tagread
