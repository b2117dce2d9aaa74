// Lists of file names: the shapes in which people keep songs outside
// Tunevault, read into the entries that a Tunevault list of the same songs
// gives.
//
// ReadPlaylist reads an M3U or M3U8 playlist: a text whose first line is
// "#EXTM3U", or whose lines are all paths (holding '/' or '\') of audio
// files (scan/audiofiles.h). Lines that begin with '#' are comments. Every
// other line names a file by its path, or by a URL whose %XX escapes are
// decoded; a file whose name, after the last '/' or '\', is an audio
// file's (in any letter case) is one entry, and other files are not songs
// Tunevault lists. The entry is the title of the "#EXTINF:" line just
// before the path (the text after its first comma, as it stands) when it
// reads "artist - song", split at its first " - " as a plain list's line
// is; otherwise (no title, or a title that may be the song alone) it is cut
// from the file's name, without its own extension, as a search cuts it.
//
// ReadPlainList reads a list of song names, one a line, each holding
// " - " or ending in ".mp3"; ".mp3" may be left off. An en dash or an em
// dash between spaces (" – ", " — ", as word processors and mail programs
// write the hyphen) separates the artist and the song as " - " does: the
// first of the three on the line is the split. A line that is neither (a
// greeting, a heading, an underline, a signature) is no song and is
// skipped, as long as at least half of the lines that are not empty are
// songs; `skipped` says how many were. A text with fewer songs than that is
// not of this shape.
//
// Each name is cut by the search's name split (scan/songname.h), and the
// entry is what reading a saved list of it gives: the artist with its
// trailing spaces as one space, the song without the space in front of it
// and without trailing spaces. Blanks around a line are no part of it, and
// empty lines are no entries. Both return false, adding nothing, when the
// text is not of their shape.
#pragma once

#include <cstddef>
#include <string_view>

#include "listfile/entrylistbuilder.h"

namespace tunevault {

bool ReadPlaylist(std::string_view text, EntryListBuilder& entries);
bool ReadPlainList(std::string_view text, EntryListBuilder& entries, size_t& skipped);

}  // namespace tunevault
