// Reading back the exports of listfile/songexport.h: tsv, csv and json
// texts whose records name their fields, as tunevault-cli writes them and
// as other programs that keep the same shapes do.
//
// Which shape a text is, is seen from its start:
//   json  its first character that is not white space is '[', the next one
//         '{' or ']', and the whole text is one JSON array of objects.
//   tsv   its first line is a header of two or more field names separated
//         by tabs; csv: by commas. A field name is an ASCII letter followed
//         by letters, digits and '_'.
// Anything else is not an export, and nothing is read.
//
// Fields are found by name, in any letter case and in any order; fields
// that are not asked for are passed over, and a field a record lacks (a
// short tsv or csv line, a JSON object without the key) reads as empty. A
// tsv field's \t, \n, \r and \\ are read back as the bytes they stand for
// (any other backslash stays as it is); a csv field may be quoted as RFC
// 4180 quotes it, and a quoted field may hold line breaks; JSON strings are
// unescaped, and a number, true, false or null reads as its text ("null"
// as empty). Lines end at LF or CR LF; empty lines hold no record.
//
// ReadExportList reads an export as a song list: the fields artist and song
// give each entry as a saved list of the same song gives it (the artist
// with one space after it, the song without trailing spaces, CR, LF and
// Ctrl-Z shown as '?'), and the field
// list, when there is one, the name of the list each entry belongs to
// (listfile/songlist.h: SongList::listNames). An export whose header, or
// whose JSON objects, name no artist or no song is no song list. A text
// whose JSON is broken past its start is no song list either.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/entryfacts.h"
#include "listfile/entrylistbuilder.h"

namespace tunevault {

enum class ExportShape { kNone, kTsv, kCsv, kJson };

ExportShape ExportShapeOf(std::string_view text);

// Calls record(values) for every record of the export, in order, `values`
// holding the record's values of the fields `wanted` names, in that order,
// valid during the call. `named` gets one flag per wanted field: whether the
// header (or any JSON object) names it. False when the text is not an
// export of the shape given, or its JSON is broken; records handed out
// before that stay handed out.
bool ReadExportRecords(std::string_view text, ExportShape shape, std::span<const std::string_view> wanted,
                       std::vector<bool>& named, const std::function<void(std::span<const std::string_view>)>& record);

enum class ExportListRead { kNotExport, kRead, kNoSongList };

// Reads an export into `entries`; with a list field, `listNames` gets each
// list's name in the order of its first record and `listOf` each entry's
// index there (left empty when every entry names one list). With `facts`,
// an export that names a size or any of the audio properties' fields also
// gives each entry's (listfile/entryfacts.h), and one that names none
// leaves `facts` as it was. Nothing is added unless the result is kRead.
ExportListRead ReadExportList(std::string_view text, EntryListBuilder& entries, std::vector<std::string>& listNames,
                              std::vector<uint32_t>& listOf, EntryFacts* facts = nullptr);

}  // namespace tunevault
