// The main list's optional columns: what a search knows of each file beyond
// its names and size, shown when the user asks for them and sorted like the
// designed columns: Format, Bitrate, Length, Album, Track, Problem and Path.
//
// A table that keeps them (kFilesColumns columns) holds, beside the three
// designed columns, the file's path in column kPathColumn and its size in
// bytes in column 4, as a search writes them into a table that wide
// (scan/search.h), and its audio properties packed into column
// kPropertiesColumn (PackProperties), empty for a file whose tags were not
// read. The cells move with their rows wherever rows move.
//
// ListCells shows such a table as a grid does: the three designed columns,
// then the optional columns chosen, in that order, their titles in row 0.
// An optional cell's text is made when it is asked for; its view stays valid
// for the next kHeldTexts cells asked for, which is as long as any grid
// holds one.
//
// SortByListColumn orders rows 1..count of such a table by an optional
// column, ascending or inverted: bitrate, length and track by their values
// (what is not known first), the others by their texts as the designed sort
// compares them (ASCII letters in any case alike); rows of equal keys stay
// in the order they stood. A sort key above kFirstListColumnKey names an
// optional column (ListColumnOfKey), for the places that name the designed
// columns 0, 1 and 2.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/celltexts.h"
#include "table/songtable.h"
#include "tags/audioproperties.h"

namespace tunevault {

enum class ListColumn { kFormat, kBitrate, kLength, kAlbum, kTrack, kProblem, kPath };
constexpr int kListColumnCount = 7;

constexpr int kPathColumn = 3;
constexpr int kPropertiesColumn = 5;
constexpr int kFilesColumns = 6;

// "Format", "Bitrate", "Length", "Album", "Track", "Problem", "Path".
std::string_view ListColumnTitle(ListColumn column);

// The cell of an optional column for a file of this path and properties:
// "FLAC 16/44.1 kHz", "320 kbit/s", "3:35", the album, "7", the problem,
// the path; empty where it is not known.
std::string ListColumnText(ListColumn column, std::string_view path, const AudioProperties& properties);

// The sort keys of the optional columns.
constexpr int kFirstListColumnKey = 10;
constexpr int ListColumnKey(ListColumn column) { return kFirstListColumnKey + static_cast<int>(column); }
std::optional<ListColumn> ListColumnOfKey(int key);

// The properties as a cell holds them, and back; an empty or damaged cell
// gives none.
std::string PackProperties(const AudioProperties& properties);
AudioProperties UnpackProperties(std::string_view cell);

void SortByListColumn(SongTable& table, int count, ListColumn column, bool inverted);

class ListCells final : public CellTexts {
 public:
  explicit ListCells(const SongTable* table = nullptr) : table_(table) {}
  void Bind(const SongTable* table) { table_ = table; }

  void Show(std::vector<ListColumn> columns) { shown_ = std::move(columns); }
  const std::vector<ListColumn>& Shown() const { return shown_; }

  int ColCount() const override { return 3 + static_cast<int>(shown_.size()); }
  int RowCount() const override { return table_->RowCount(); }
  std::string_view Cell(int col, int row) const override;

  static constexpr size_t kHeldTexts = 64;

 private:
  const SongTable* table_;
  std::vector<ListColumn> shown_;
  mutable std::array<std::string, kHeldTexts> texts_;
  mutable size_t next_ = 0;
};

}  // namespace tunevault
