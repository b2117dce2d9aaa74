// The readers of MPEG audio files: MP3 (see ReadSongTags, tags/songtags.h)
// and AAC in ADTS frames, which keep their tags where MP3 files do.
#pragma once

#include <string>

#include "tags/formatproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

// ID3v2 at the start, then APE, then ID3v1; false when no valid MPEG audio
// frame (MPEG-1, 2 or 2.5 audio, layer I to III) follows the ID3v2 tags.
bool ReadMp3Names(TagFile& file, std::string& artist, std::string& title);

// The same tags, when ADTS frames (MPEG-2 or 4 AAC) follow the ID3v2 tags.
bool ReadAacNames(TagFile& file, std::string& artist, std::string& title);

// The properties of an MPEG audio stream: from a Xing, Info or VBRI header
// in its first frame (the frames, and the bytes they take, against which the
// file's size tells a cut one), else from that frame's bitrate and the
// file's size. A file of ID3v2 tags alone holds no audio frames.
bool ReadMp3Properties(TagFile& file, AudioProperties& properties);

// The properties of an ADTS stream, which declares no length: the first
// frame's rate, and a length from the file's size at the frames' average
// size in its first page.
bool ReadAacProperties(TagFile& file, AudioProperties& properties);

}  // namespace tunevault::tagread
