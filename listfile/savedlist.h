// ReadSavedList: reads a list file as Tunevault's writers leave it in one
// pass over its bytes as they are read, never holding the file whole.
//
// It takes the lists that the whole reader (ParseSongList) reads as
// designed, those whose last line is a width line, as long as nothing in
// them asks for more: no UTF-16 byte-order mark, no Ctrl-Z and no tab. It
// then gives exactly the entries and the width the whole reader gives. The
// footer is found from the end of the file first, and the width line with
// it; then every data line is cut as it comes in. A large list's lines are
// shared among threads: each cuts pieces of the file, which join into the
// list in order, so the entries are the same however they were shared.
//
// kOther: the file is of another kind, and the caller reads it whole;
// nothing was changed. kFailed: reading failed, `message` says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "listfile/songlist.h"

namespace tunevault {

enum class SavedListRead { kRead, kOther, kFailed };

// How the data lines are shared among threads: pieces of `pieceBytes`
// bytes on `threads` threads, holding at most about `heldBytes` of pieces
// cut that wait for a slower one before them; 0 lets the list's size and
// the machine choose. On one thread the lines are cut in order as they are
// read.
struct SavedListPieces {
  size_t pieceBytes = 0;
  int threads = 0;
  size_t heldBytes = 0;
};

SavedListRead ReadSavedList(int fd, uint64_t size, SongList& list, std::string& message,
                            const SavedListPieces& split = {});

}  // namespace tunevault
