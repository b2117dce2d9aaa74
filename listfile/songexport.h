// Song lists in the forms other programs read: tab-separated values,
// comma-separated values, JSON and M3U playlists.
//
// Each song is one record with the fields artist and song; then, when
// asked, list: the location tag of the songs of a search, or the name of
// the list a song was read from (its location tag or file name); then, for
// songs that come from a search, size (in bytes) and path, and when asked
// format (the file's audio format, such as "flac"), last. Songs read from a
// song list have no file and carry no size or path. Records are written in
// the order given. Every format is UTF-8 text with LF line ends, no byte-order
// mark, and ends with a line end.
//
//   tsv   a header line of the field names, then one line per record, the
//         fields separated by one tab. Tab, LF, CR and backslash inside a
//         field are written as \t, \n, \r and \\; every other byte is
//         written as it is, so names that are not UTF-8 keep their bytes.
//   csv   the same lines with fields separated by commas and quoted as RFC
//         4180 says: a field holding a comma, a double quote, CR or LF is
//         put in double quotes, its double quotes doubled. (Line ends are LF,
//         not RFC 4180's CR LF.)
//   json  one array of objects, one object per line, with the fields as
//         keys in the order above; size is a number, the others strings.
//   m3u   "#EXTM3U", then for each record "#EXTINF:-1," with its title
//         (artist, " - ", song; the artist alone when the song is empty) and
//         a line with its path. -1 says the length is unknown: the files are
//         never opened. Needs records with files, whose paths are absolute.
//         A path that a playlist reader would not read back as the same
//         file (one holding CR, LF or Ctrl-Z, which end a line or the
//         playlist; blanks at either end; a '\\' in the file's name, or a
//         '%' there when the path holds "://") is written as a file: URI
//         instead; a title shows CR, LF and Ctrl-Z as '?'.
//
// In csv and json, bytes that are not part of well-formed UTF-8 are written
// as U+FFFD, one for each such byte, which is how the song lists count such
// bytes as characters. tsv and m3u keep the bytes: they name the files the
// file system holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/rowproperties.h"

namespace tunevault {

enum class ExportFormat { kTsv, kCsv, kJson, kM3u };

// "tsv", "csv", "json" or "m3u"; anything else gives none.
std::optional<ExportFormat> ParseExportFormat(std::string_view name);

struct SongRecord {
  std::string_view artist;
  std::string_view song;
  int64_t bytes = 0;      // with files only
  std::string_view path;  // with files only
  std::string_view format{};  // with files only, written when asked for
  std::string_view list{};    // with lists only, written when asked for
  // The audio properties of a tags search's file, written when asked for;
  // none (every field empty) when null.
  const PropertiesView* properties = nullptr;
};

// A search's row as a record. The name split leaves the spaces of " - " on
// the artist's end and the song's start ("Abba - SOS.mp3" gives "Abba " and
// " SOS"); the record drops exactly those two spaces, one from the end of
// the artist and one from the start of the song where they are there, so
// that artist, " - " and song give the file name's stem back. Rows from
// tags have the same spacing and give the tags' texts.
SongRecord SearchRecord(std::string_view artist, std::string_view song, int64_t bytes, std::string_view path);

// An entry read from a song list as a record. The reader already leaves the
// song without the space after " - " and ends the artist with exactly one
// space; the record drops that space, so the same song read from a list and
// found by a search gives the same artist and song.
SongRecord ListRecord(std::string_view artist, std::string_view song);

// The records in `format`. `withFiles` adds the fields size and path (and
// must be true for m3u), and `withFormat` then the field format, which m3u
// does not write.
// `withList` adds the field list after song.
//
// `withProperties` adds, last, the fields of the audio properties (tsv,
// csv and json; m3u then gives each song's length, in whole seconds, in
// place of -1 where it is known): codec ("mp3", "flac", ...), lossless (1
// or 0; true or false in json), bitrate (kbit/s), samplerate (Hz), bits,
// duration (seconds, with three decimals), album, track and problem. A
// field that is not known is empty (null in json): all but album and
// problem for a file whose codec is not known, bits for lossy audio, track
// for a file whose tags give none.
std::string ExportText(ExportFormat format, const std::vector<SongRecord>& records, bool withFiles,
                       bool withFormat = false, bool withList = false, bool withProperties = false);

// Appends one field of a tsv line, escaped as tsv escapes it, for tables
// of other fields.
void AppendTsvText(std::string& out, std::string_view text);

// Records of fields other than a song's, such as a group's holders and
// people, in tsv, csv or json (never m3u) with the same quoting: a field
// is a text, a number (which json writes bare, an empty one as null) or a
// holding (json: empty is null, "yes" is true, anything else a number) or
// a flag ("1" or "0"; json: true or false).
enum class FieldKind { kText, kNumber, kHolding, kFlag };
struct ExportColumn {
  std::string name;
  FieldKind kind = FieldKind::kText;
};
using CellsFn = std::function<void(const std::vector<std::string_view>& cells)>;
struct TableSource {
  size_t count = 0;
  // forRange(begin, end, fn) calls fn with the cells of rows begin..end-1
  // in order, one cell a column; several ranges run on several threads.
  std::function<void(size_t begin, size_t end, const CellsFn& fn)> forRange;
};
int WriteTableExport(ExportFormat format, const std::vector<ExportColumn>& columns, const TableSource& rows,
                     const std::function<int(std::string_view bytes)>& write);
std::string TableExportText(ExportFormat format, const std::vector<ExportColumn>& columns, const TableSource& rows);

// Records handed out a range at a time: forRange(begin, end, fn) calls fn
// with records begin..end-1 in order, each valid during its call. It is
// called for several ranges on several threads at once.
using RecordFn = std::function<void(const SongRecord&)>;
struct RecordSource {
  size_t count = 0;
  std::function<void(size_t begin, size_t end, const RecordFn& fn)> forRange;
};

// The same text handed to `write` piece by piece in order, made in chunks
// of records on several threads (base/chunkedtext.h), so that a long export
// is never held whole. The first nonzero result of `write` ends it and
// comes back; ENOMEM when memory ran out.
int WriteExport(ExportFormat format, const RecordSource& records, bool withFiles, bool withFormat, bool withList,
                const std::function<int(std::string_view bytes)>& write);
int WriteExport(ExportFormat format, const RecordSource& records, bool withFiles, bool withFormat, bool withList,
                bool withProperties, const std::function<int(std::string_view bytes)>& write);

// The names of the fields of the audio properties, in the order records
// write them.
const std::vector<std::string_view>& PropertyFieldNames();

// A length in milliseconds as records write it: seconds with three
// decimals ("215.040"); empty when below 0.
std::string DurationText(int64_t ms);

}  // namespace tunevault
