// ReadAsfNames: the names of an ASF file (.wma) from the title and author of
// its content description object, where TagLib reads them. The header's
// objects are walked by their sizes (at most kMaxItems); only that object's
// two texts are read, never the extended descriptions with their pictures.
// False when the file does not begin with an ASF header object.
#pragma once

#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadAsfNames(TagFile& file, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
