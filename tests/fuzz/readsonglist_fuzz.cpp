// libFuzzer target for the song list reader.
//
// Any bytes may come in as a file. The reader must not crash or misbehave,
// must leave the list untouched when it fails, and must give one entry per
// data line with no line-breaking byte in it. What it read must also go
// back out through both writers and read again with the same number of
// entries. Now and then the input also goes through a real file, which must
// read exactly like the bytes in memory, in order and cut in small pieces
// on threads alike, and a find's scan of it keeps what find keeps of the
// list read whole. The writers, which make a list in chunks on threads,
// must give exactly the bytes of the plain writers kept as the oracle, and
// so must the exports of the entries; a playlist of them reads back with
// every song, and so does each export.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/linetags.h"
#include "listfile/savedlist.h"
#include "base/textdecode.h"
#include "listfile/songlist.h"
#include "base/utf8chars.h"
#include "listfile/songexport.h"
#include "tests/listfile/songexportoracle.h"
#include "tests/listfile/songlistoracle.h"
#include "text/loosefind.h"
#include "text/loosescreen.h"

namespace {

using tunevault::EntryView;
using tunevault::SongList;
using tunevault::SongTable;
using tunevault::Status;

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "property failed: %s\n", what);
    abort();
  }
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n\x1a") != std::string::npos; }

SongTable TableOf(const SongList& list) {
  SongTable table(2);
  int row = 0;
  for (const EntryView entry : list.entries) {
    ++row;
    table.SetCellText(0, row, std::string(entry.artist));
    table.SetCellText(1, row, std::string(entry.song));
  }
  return table;
}

void CheckCharacters(std::string_view text) {
  int64_t back = 0;
  for (size_t end = text.size(); end > 0; end = tunevault::PrevCharStart(text, end)) ++back;
  Check(back == tunevault::CharCount(text), "characters counted backwards as forwards");
}

// What the list holds before each read, so a failed read can be told apart.
SongList Untouched() {
  SongList list;
  list.width = 12345;
  list.entries = {{"kept", "entry"}};
  return list;
}

// Reads the input through a temporary file.
void CheckFileRead(std::string_view input, const Status& status, const SongList& list) {
  char path[] = "/tmp/readsonglist_fuzz.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  if (written) {
    SongList fromFile = Untouched();
    const Status fileStatus = tunevault::ReadSongList(path, fromFile);
    Check(fileStatus.message == status.message, "the file reads like the bytes");
    Check(fromFile.width == list.width && fromFile.entries == list.entries &&
              fromFile.skippedLines == list.skippedLines,
          "the file gives the same list");

    // The lines shared among threads in pieces a few bytes long, wherever
    // they end, give what one thread gives.
    const int in = open(path, O_RDONLY);
    if (in >= 0) {
      SongList one, shared;
      std::string message;
      const tunevault::SavedListRead kind = tunevault::ReadSavedList(in, input.size(), one, message, {0, 1});
      const tunevault::SavedListPieces pieces = {1 + input.size() % 13, 3};
      Check(tunevault::ReadSavedList(in, input.size(), shared, message, pieces) == kind, "pieces read as in order");
      Check(shared.width == one.width && shared.entries == one.entries, "pieces give the same list");
      if (kind == tunevault::SavedListRead::kRead) {
        Check(one.width == list.width && one.entries == list.entries, "the lines in order give the same list");
      }
      // A find for a text taken from the input's last bytes.
      const size_t last = std::min<size_t>(input.size(), 1 + input.size() % 4);
      const tunevault::LooseQuery query(input.substr(input.size() - last));
      const auto finds = [&query](EntryView entry) {
        using tunevault::LooseLetters;
        return query.Empty() || query.Matches(LooseLetters(entry.artist), LooseLetters(entry.song));
      };
      const tunevault::LooseScreen screen(query);
      tunevault::ScannedList scanned;
      const tunevault::SavedListRead scannedKind =
          tunevault::ScanSavedList(in, input.size(), screen, finds, scanned, message, pieces);
      // A list whose lines may carry tags of their own is left to the whole
      // reader, which splits them off.
      const bool leftWhole = kind == tunevault::SavedListRead::kRead && scannedKind == tunevault::SavedListRead::kOther &&
                             (!one.listNames.empty() || (!one.entries.empty() && tunevault::MayHoldLineTags(one.entries[0].song)));
      Check(scannedKind == kind || leftWhole, "a scan reads as the reader does");
      if (kind == tunevault::SavedListRead::kRead && !leftWhole) {
        std::vector<bool> keep(one.entries.size());
        for (size_t i = 0; i < keep.size(); ++i) keep[i] = finds(one.entries[i]);
        Check(scanned.kept == one.entries.Kept(keep) && scanned.width == one.width, "a scan keeps what find finds");
        Check(scanned.first.has_value() == !one.entries.empty(), "a scan gives the first entry");
      }
      close(in);
    }
  }
  unlink(path);
}

// The entries as songs with files: tsv, csv and json as the oracle writes
// them, and a playlist that reads back with one entry for each.
void CheckExports(const SongList& list) {
  std::vector<std::string> paths;
  paths.reserve(list.entries.size());
  std::vector<tunevault::SongRecord> records;
  for (const EntryView entry : list.entries) {
    paths.push_back("/music/" + std::string(entry.artist) + " - " + std::string(entry.song) + ".mp3");
    records.push_back(tunevault::SearchRecord(entry.artist, entry.song, static_cast<int64_t>(entry.song.size()),
                                              paths.back()));
  }
  for (const auto format : {tunevault::ExportFormat::kTsv, tunevault::ExportFormat::kCsv,
                            tunevault::ExportFormat::kJson}) {
    for (const bool withFiles : {true, false}) {
      Check(tunevault::ExportText(format, records, withFiles) ==
                tunevault::oracle::ExportText(format, records, withFiles),
            "an export has the oracle's bytes");
    }
  }
  SongList playlist;
  Check(tunevault::ParseSongList(tunevault::ExportText(tunevault::ExportFormat::kM3u, records, true), playlist).ok(),
        "a playlist reads back");
  Check(playlist.entries.size() == records.size(), "a playlist reads back with every song");
  // Each export of the entries reads back with every one; tsv keeps their
  // bytes, the artist's trailing spaces read as one.
  std::vector<tunevault::SongRecord> listed;
  std::vector<tunevault::SongEntry> expected;
  for (const EntryView entry : list.entries) {
    listed.push_back(tunevault::ListRecord(entry.artist, entry.song));
    std::string_view artist = entry.artist;
    while (!artist.empty() && artist.back() == ' ') artist.remove_suffix(1);
    expected.emplace_back(std::string(artist) + " ", entry.song);
  }
  for (const auto format : {tunevault::ExportFormat::kTsv, tunevault::ExportFormat::kCsv,
                            tunevault::ExportFormat::kJson}) {
    SongList back;
    Check(tunevault::ParseSongList(tunevault::ExportText(format, listed, false), back).ok(), "an export reads back");
    Check(back.entries.size() == listed.size(), "an export reads back with every song");
    if (format == tunevault::ExportFormat::kTsv) Check(back.entries == expected, "a tsv export reads back whole");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckCharacters(input);

  SongList list = Untouched();
  const Status status = tunevault::ParseSongList(input, list);

  static unsigned calls = 0;
  if (calls++ % 256 == 0) CheckFileRead(input, status, list);

  if (!status.ok()) {
    const SongList untouched = Untouched();
    Check(list.width == untouched.width && list.entries == untouched.entries, "a failed read leaves the list as it was");
    Check(status.message.ends_with("' is not a valid integer value") || status.message == "Not a song list",
          "only the width line, or a text of no shape, can fail in memory");
    return 0;
  }
  for (const EntryView entry : list.entries) {
    Check(!HasLineBreak(entry.artist) && !HasLineBreak(entry.song), "no line break inside an entry");
    Check(tunevault::IsUtf8(tunevault::Utf8OrWindows1252(entry.artist)) &&
              tunevault::IsUtf8(tunevault::Utf8OrWindows1252(entry.song)),
          "every entry shows as UTF-8");
  }
  // Lines are skipped only from a plain list, of which at least half are
  // songs.
  Check(list.skippedLines <= list.entries.size(), "no more lines skipped than songs read");
  Check(list.skippedLines == 0 || list.width == 0, "only a plain list skips lines");

  CheckExports(list);

  // Out through both writers and in again. Widths far beyond any real list
  // would only make the padding huge.
  const SongTable table = TableOf(list);
  const int count = static_cast<int>(list.entries.size());
  int width = 0;
  SongList again;
  const std::string saved = tunevault::SongListText(table, count, "Cd 1", width);
  int oracleWidth = 0;
  Check(saved == tunevault::oracle::SongListText(table, count, "Cd 1", oracleWidth) && width == oracleWidth,
        "the saved list has the oracle's bytes");
  Check(tunevault::CompareListText(list.entries, list.width) ==
            tunevault::oracle::CompareListText(list.entries, list.width),
        "a compare side has the oracle's bytes");
  Check(tunevault::ParseSongList(saved, again).ok(), "a saved list reads again");
  Check(again.entries.size() == list.entries.size() && again.width == width, "a saved list keeps its entries");
  if (list.width > -10000 && list.width < 10000) {
    Check(tunevault::ParseSongList(tunevault::CompareListText(table, count, list.width), again).ok(),
          "a compare-window list reads again");
    Check(again.entries.size() == list.entries.size(), "a compare-window list keeps its entries");
  }
  return 0;
}
