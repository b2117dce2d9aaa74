// CutInPieces: the data lines of a list file cut into entries on several
// threads at once, coming out exactly as one thread cutting them in order
// would make them. The list's data lines are [begin, end) of the file,
// shared as `split` says.
//
// Each thread takes the next piece not yet taken and cuts its lines into a
// builder of the piece's own. The pieces take their room in `entries` in
// list order as soon as each piece and all before it are cut, whichever
// thread finishes the one that was missing, and any thread then copies a
// placed piece there; so the list comes out as one thread would have made
// it, and no thread waits for a slower one while it has room for another
// piece. The builders go back to be used again once copied; when all that
// may be held at once are taken, a thread waits for one.
//
// The tag is learnt by each piece from the list's first line and its own
// lines, and found for the whole list from what they all learnt; when a
// piece cut its lines with a tag that the whole list takes back more than
// spaces of, the pieces are all cut again with the tag found.
//
// False when a piece stopped (`stop` says why).
#pragma once

#include <cstdint>

#include "listfile/entrylistbuilder.h"
#include "listfile/filelines.h"
#include "listfile/savedlist.h"

namespace tunevault {

bool CutInPieces(int fd, uint64_t begin, uint64_t end, int32_t width, const SavedListPieces& split,
                 EntryListBuilder& entries, LineStop& stop);

}  // namespace tunevault
