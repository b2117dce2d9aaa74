// SongTagReader: the one place where a search chooses what reads the names
// from the files' tags, for the files it lists.
//
// The window's "Names from tags" and the command line's --tags both take
// their SongNamesFn (scan/foundsong.h) from here, so a reader that knows
// more formats serves both by being named here alone. MP3 files are read by
// ReadSongTags (tags/songtags.h); so, for now, are the other audio files, of
// which it takes none (it only reads files that hold MPEG audio), so they
// keep the names cut from their file names.
#pragma once

#include "scan/folderscan.h"
#include "scan/foundsong.h"

namespace tunevault {

SongNamesFn SongTagReader(SongFiles files);

}  // namespace tunevault
