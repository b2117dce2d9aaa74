// The readers of MPEG audio files: MP3 (see ReadSongTags, tags/songtags.h)
// and AAC in ADTS frames, which keep their tags where MP3 files do.
#pragma once

#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

// ID3v2 at the start, then APE, then ID3v1; false when no valid MPEG audio
// frame (MPEG-1, 2 or 2.5 audio, layer I to III) follows the ID3v2 tags.
bool ReadMp3Names(TagFile& file, std::string& artist, std::string& title);

// The same tags, when ADTS frames (MPEG-2 or 4 AAC) follow the ID3v2 tags.
bool ReadAacNames(TagFile& file, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
