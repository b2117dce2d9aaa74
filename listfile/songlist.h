// Song list files: the plain-text form of one song list.
//
// One line per entry, the artist and the song in columns aligned with
// spaces, closed by a seven-line footer whose last line, the width line,
// carries the number from which a reader finds the columns again. Every line
// ends with CR LF.
//
// WriteSongList writes the main window's form (artist padded to the longest
// artist + 10, song padded to the longest song + 2, then the location tag);
// WriteCompareList writes the compare window's form (artist padded to V + 10,
// the song, nothing after it; width line V - 1, where V is at least the
// longest artist). ReadSongList reads either.
//
// An artist or song of more than 255 characters (never a name cut from a
// file name) is not padded to: its line is a long line of its own form
// (listfile/longline.h) and the columns are those of the other lines, so
// that one damaged tag of 60,000 characters cannot pad every line of a list
// to it. Lists whose texts all fit are written exactly as above.
//
// Widths count characters: a complete UTF-8 sequence is one character, and
// so is any byte that is not part of one (base/utf8chars.h). The bytes
// LF, CR and Ctrl-Z, which would end a line or the file early, are written
// as '?'.
//
// A large list is made in chunks of rows on several threads at once and
// written in order as the chunks are made; the bytes are exactly those of
// one loop over the rows.
//
// Every write is atomic: the list goes to a temporary file beside the target,
// which replaces the target only once all of it is written and flushed. A
// failed write leaves the previous file as it was and no temporary file. A
// pipe, a terminal or a character device is written into instead
// (base/atomicfile.h).
//
// Failures come back as a Status whose message is the text to show the user
// ("File not found", "Disk full", "File changed while it was read", "'x' is
// not a valid integer value", ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytebuffer.h"
#include "listfile/entryfacts.h"
#include "listfile/entrylist.h"
#include "table/songtable.h"

namespace tunevault {

class AtomicFile;
class SongRows;

struct Status {
  std::string message;  // empty on success
  int error = 0;        // the system's error number when a file failed, else 0
  bool ok() const { return message.empty(); }
};

// Writes rows 1..entryCount of `table` (column 0 the artist, column 1 the
// song) in the Save List form, with `tag` after every line. On success
// `width` is the longest artist's length, the number on the width line.
Status WriteSongList(const std::string& path, const SongTable& table, int entryCount, std::string_view tag,
                     int& width);

// The same for the rows of SongRows, in their order.
Status WriteSongList(const std::string& path, const SongRows& rows, std::string_view tag, int& width);
// The same form written to the open descriptor `fd` (standard output) in
// pieces as it is made, so that no list needs memory of its size; a failed
// write ends it. Nothing there can be taken back: the bytes before a failure
// stay written.
Status StreamSongList(int fd, const SongRows& rows, std::string_view tag, int& width);

// Writes rows 1..entryCount of `table` in the compare window's form with the
// width V held for that grid. Artists longer than V are padded to their own
// length instead, so that every song is found again where the reader looks.
Status WriteCompareList(const std::string& path, const SongTable& table, int entryCount, int32_t width);

// The same for a list's entries, as a compare grid holds them. The padding
// reaches at most 10 characters past the longest artist of the list the
// entries were read from, whatever its width line said, so a damaged width
// line cannot make a save write more than the list held.
Status WriteCompareList(const std::string& path, const EntryList& entries, int32_t width);

struct SongList {
  int32_t width = 0;  // P, the number on the width line
  EntryList entries;
  size_t skippedLines = 0;  // lines of a plain list that were no songs
  // Of an export whose records name their lists (a field "list"): the
  // names, in the order of each one's first record; and, when there are
  // two or more, the index in `listNames` of each entry's. Both empty for
  // every other list.
  std::vector<std::string> listNames;
  std::vector<uint32_t> listOf;
  // Of an export of a scan: each entry's size and audio properties, where
  // its records give them (listfile/entryfacts.h); null for every other
  // list.
  std::shared_ptr<const EntryFacts> facts;
};

// Reads a song list file. On failure `list` is left unchanged.
//
// Only a regular file is read: a folder gives "Is a folder", and a pipe,
// device or socket "Not a regular file", at once and without waiting for
// anything to be written to it.
//
// The data lines are all lines but the last seven; the width line is the
// last. A line ends at CR, CR LF or LF; a Ctrl-Z byte ends the file. Of each
// data line, the artist is the first P + 10 characters with any trailing
// spaces replaced by exactly one; the song is what follows the first P + 11
// characters, without the file's location tag and without trailing spaces.
// A list has a tag only when all its data lines have the same length in
// characters (Save List pads every song to one width); the tag is then the
// longest text of 0 to 10 characters that ends every data line after two
// spaces past the artist window.
//
// A file whose last line is no width line is read in the other shapes
// people send lists in: an export of Tunevault's own (tsv, csv or json,
// listfile/exportreader.h), a playlist, an aligned list that lost its
// footer, a plain list of names. One that is none of them, and an export
// whose fields hold no artist or no song, gives "Not a song list".
// `skippedLines` counts the lines of a plain list that were skipped as no
// songs. A list with a width line whose lines carry tags of their own
// lists names those lists (listfile/linetags.h).
//
// The entries take the memory of their texts and little more, so a list
// never holds much more than its file's size.
Status ReadSongList(const std::string& path, SongList& list);

// The same operations on bytes in memory: the file contents the writers
// would write, and the reading of file contents.
std::string SongListText(const SongTable& table, int entryCount, std::string_view tag, int& width);
std::string SongListText(const SongRows& rows, std::string_view tag, int& width);
// The same bytes in a buffer of their own, which the threads that make the
// list write straight into: the quickest way to have a list in memory.
ByteBuffer SongListBytes(const SongTable& table, int entryCount, std::string_view tag, int& width);
std::string CompareListText(const SongTable& table, int entryCount, int32_t width);
std::string CompareListText(const EntryList& entries, int32_t width);
Status ParseSongList(std::string_view contents, SongList& list);

// Writes the compare window's form of the entries into an open atomic file;
// an errno value, 0 on success.
int AppendCompareList(AtomicFile& file, const EntryList& entries, int32_t width);

}  // namespace tunevault
