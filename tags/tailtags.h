// ReadTailNames: the artist and title of the tags at a file's end, where MP3,
// AAC, WavPack, Monkey's Audio and Musepack files keep them: first APE (just
// before an ID3v1 tag, or at the end), then ID3v1 (the last 128 bytes). APE
// comes first since ID3v1 holds at most 30 Latin-1 characters a field.
//
// The APE tag's items are walked by their headers, as TagLib's tag reader
// walks them, and only its artist and title items are read and handed to
// TagLib; a cover or any other item is skipped unread. A tag of more than
// kMaxItems items is not walked, and an artist or title item larger than
// kMaxTextBytes is not read (tags/tagfile.h).
#pragma once

#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

bool ReadTailNames(TagFile& file, std::string& artist, std::string& title);

// The bytes the APE and ID3v1 tags at the file's end take, 0 when none.
long TailTagBytes(TagFile& file);

// The names of the ID3v1 tag in the last 128 bytes, when one is there.
bool ReadId3v1Names(TagFile& file, std::string& artist, std::string& title);

// The names of the APE tag whose footer is at `footer`, when one is there.
bool ReadApeNames(TagFile& file, long footer, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
