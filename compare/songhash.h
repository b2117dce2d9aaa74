// SongHash: hashes and sameness of entries, for finding the entries that
// are one song among many (compare/doubles.h, compare/group.h).
//
// Two entries are one song exactly when their joined texts (artist, " - ",
// song) have the same bytes, however the artist and the song split them:
// "A - B" / "C" is "A" / "B - C". Loosely, when their loose keys
// (text/loosekey.h) are equal; an entry whose loose key is empty (nothing
// but white space) is then one song only with entries of an empty key and
// the same joined text. SameSong and SongHash take the keys made for a loose
// search, and empty keys for an exact one, which then come to the joined
// texts alone.
//
// The hashes are 64-bit XXH3, whose top bits spread as well as the low ones
// (callers share items out by the top bits). Entries that are one song hash
// alike; others nearly never do, and must be told apart by SameJoined or
// SameSong. Pure functions, safe on several threads.
#pragma once

#include <cstdint>
#include <string_view>

#include "listfile/entrylist.h"

namespace tunevault {

// The hash of an entry's joined text, as if it were one text.
uint64_t JoinedHash(EntryView entry);
// The hash of a text of its own, such as a loose key.
uint64_t TextHash(std::string_view text);
// The hash of what makes an entry the song it is: its loose key, or, when
// that is empty, its joined text (never the hash of the same bytes taken as
// a key).
uint64_t SongHash(EntryView entry, std::string_view looseKey);

// Whether two entries' joined texts are the same bytes.
bool SameJoined(EntryView a, EntryView b);
// Whether two entries are one song, given their loose keys as above.
bool SameSong(EntryView a, std::string_view keyA, EntryView b, std::string_view keyB);

}  // namespace tunevault
