// ReadSavedList: reads a list file as Tunevault's writers leave it in one
// pass over its bytes as they are read, never holding the file whole.
//
// It takes the lists that the whole reader (ParseSongList) reads as
// designed, those whose last line is a width line, as long as nothing in
// them asks for more: no UTF-16 byte-order mark, no Ctrl-Z and no tab. It
// then gives exactly the entries and the width the whole reader gives. The
// footer is found from the end of the file first, and the width line with
// it; then every data line is cut as it comes in.
//
// kOther: the file is of another kind, and the caller reads it whole;
// nothing was changed. kFailed: reading failed, `message` says why.
#pragma once

#include <cstdint>
#include <string>

#include "listfile/songlist.h"

namespace tunevault {

enum class SavedListRead { kRead, kOther, kFailed };

SavedListRead ReadSavedList(int fd, uint64_t size, SongList& list, std::string& message);

}  // namespace tunevault
