// SongTagReader: the one place where a search chooses what reads the names
// from the files' tags, for the files it lists.
//
// The window's "Names from tags" and the command line's --tags both take
// their SongNamesFn (scan/foundsong.h) from here, so a reader that knows
// more formats serves both by being named here alone. A search of MP3 files
// reads them with ReadSongTags (tags/songtags.h); a search of every audio
// file reads each with ReadAudioTags (tags/audiotags.h), by its format.
#pragma once

#include "scan/folderscan.h"
#include "scan/foundsong.h"

namespace tunevault {

SongNamesFn SongTagReader(SongFiles files);

}  // namespace tunevault
