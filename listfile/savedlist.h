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
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "listfile/entrylist.h"
#include "listfile/songlist.h"
#include "text/loosescreen.h"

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

// ScanSavedList: the entries of such a list that a test keeps, read in
// the same one pass, on the same threads, but cutting into an entry only a
// line that `screen` lets through (text/loosescreen.h), which looks at the
// lines' bytes as they stand, many lines at once, and keeping only the
// entries `keeps` keeps; the rest of the list is never held. The screen
// must let through every line whose entry `keeps` keeps. The tag is learnt
// from every line as ReadSavedList learns it, so the entries kept are
// exactly the entries of ReadSavedList's list that `keeps` keeps, in their
// order and cut the same; the width and the first entry are those of that
// list. kOther and kFailed as ReadSavedList, and kOther too for a list
// whose first song may hold a line tag (listfile/linetags.h: whether the
// lines carry the tags of their own lists is known only from every song).
// `keeps` is asked from several threads at once.
using EntryKeep = std::function<bool(EntryView entry)>;

struct ScannedList {
  int32_t width = 0;
  EntryList kept;  // its LongestArtist() is that of the entries kept
  std::optional<SongEntry> first;  // the list's first entry, kept or not; none when the list has none
};

SavedListRead ScanSavedList(int fd, uint64_t size, const LooseScreen& screen, const EntryKeep& keeps,
                            ScannedList& list, std::string& message, const SavedListPieces& split = {});

// Opens and reads a song list file as ReadSongList (listfile/songlist.h)
// does, with the same failures; a list as Tunevault's writers leave it is
// scanned into `scanned` (and `wasScanned` is true), any other read whole
// into `whole`.
Status ScanSongList(const std::string& path, const LooseScreen& screen, const EntryKeep& keeps, ScannedList& scanned,
                    SongList& whole, bool& wasScanned);

}  // namespace tunevault
