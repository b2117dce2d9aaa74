// ReadId3v2Names: the artist and title of an ID3v2 tag, read as TagLib's own
// tag reader reads them but without making every frame of the tag.
//
// TagLib's reader goes through the frames one after another and makes each
// with its frame factory; the tag's artist and title are those of its first
// TPE1 and TIT2 frames. Here only text frames are made, by TagLib's factory;
// the headers of the others are only checked as the factory checks them, and
// the walk ends once both names are found, so the frames after them,
// pictures and all, are never read. The frames are first looked for in the
// page that holds the tag's start, where they are in almost every file; only
// when they may lie further is more of the tag read, and never more than
// its first kMaxWalkBytes (tags/tagfile.h).
//
// A text frame larger than kMaxTextBytes, as its header declares it or, when
// it is compressed, as it declares its inflated size or once inflated (which
// is tried with that bound, never further), is not read: the walk goes on
// past it as past any other frame, and TagLib never inflates it.
#pragma once

#include <taglib/id3v2header.h>

#include <optional>
#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

// The header of the ID3v2 tag at `offset`, when one begins there.
void ReadId3v2Header(TagFile& file, long offset, std::optional<TagLib::ID3v2::Header>& header);

// The names from the ID3v2 tag at `offset`, whose header is `header`.
bool ReadId3v2Names(TagFile& file, long offset, const TagLib::ID3v2::Header& header, std::string& artist,
                    std::string& title);

// The names from the ID3v2 tag at `offset`, when one begins there.
bool ReadId3v2NamesAt(TagFile& file, long offset, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
