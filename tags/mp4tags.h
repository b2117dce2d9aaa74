// ReadMp4Names: the names of an MP4 file (.m4a) from its iTunes-style item
// list, moov/udta/meta/ilst, where TagLib looks for it. The atoms are walked
// by their headers (at most kMaxItems at each level), so the audio, the
// sample tables and any cover are never read; only the artist (©ART) and
// title (©nam) items are, when each is no larger than kMaxTextBytes. Their
// UTF-8 values are taken as TagLib's reader takes them: the first item of
// each name, its values joined as TagLib joins them. False when the file
// holds no moov atom.
#pragma once

#include <string>

#include "tags/formatproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadMp4Names(TagFile& file, std::string& artist, std::string& title);

// The properties of an MP4 file's first sound track: its length from mdhd,
// its codec, rate and bits from the sample description (stsd, with its esds
// or alac atom), the bitrate from the size of the media data. An mdat atom
// that runs past the file's end is cut short by what it lacks; a file
// without its moov atom (cut before it) says "cut short" alone.
bool ReadMp4Properties(TagFile& file, AudioProperties& properties);

}  // namespace tunevault::tagread
