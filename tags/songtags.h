// ReadSongTags: a song's artist and title from the tags inside the MP3 file,
// for searches with "Names from tags" (a SongNamesFn, scan/search.h). Other
// audio formats are read by ReadAudioTags (tags/audiotags.h).
//
// Opens `name` in the folder `dirfd` (or AT_FDCWD and a path) read-only,
// following a link to the file, and reads its tags with TagLib: ID3v2 first,
// then APE, then ID3v1. The first of those that holds both a non-empty
// artist and a non-empty title gives both, as UTF-8, without white space at
// either end; ID3v1 comes last since it holds at most 30 Latin-1 characters
// a field, where the other two hold whole texts.
//
// Returns false, with both texts untouched, when no tag holds both, when the
// file cannot be opened or read, is not a plain file, or holds no MPEG audio
// (no valid frame header right after its ID3v2 tags, so a renamed FLAC, AAC,
// picture or text keeps the name cut from its file name).
//
// Only the tags (of an ID3v2 tag, as a rule only its first page, where the
// artist and title frames are) and the first audio frame headers are read,
// never the audio properties, and no more than the limits of tags/tagfile.h
// allow: a text frame larger than 64 KB, declared or once inflated, is not
// read, nor is a tag walked past its first megabytes. Nothing is ever
// written. Safe to call on several threads at once.
//
// With `bytes` (see SongNamesFn, scan/foundsong.h) it also gives the size of
// the file it opened, or -1 when that is no plain file; it leaves `bytes` as
// it was when the file cannot be opened.
#pragma once

#include <cstdint>
#include <string>

#include "tags/audioproperties.h"

namespace tunevault {

// With `properties`, the file's audio properties too, as ReadAudioTags gives
// them (tags/audiotags.h).
bool ReadSongTags(int dirfd, const char* name, std::string& artist, std::string& title, int64_t* bytes = nullptr,
                  AudioProperties* properties = nullptr);

}  // namespace tunevault
