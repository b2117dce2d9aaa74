// MainList: the main song list and its workflow, as the main window and
// `tunevault-cli scan` both work it, so that the two build, order, count,
// save and clear it in one way.
//
// The list is its entry rows (artist, song name and size, in the order they
// are kept), the counters that go with them (MainTableState: the song count,
// the exact total in bytes, the found-any flag and the artist width of the
// last save) and the current folder, the root of the last search. Its
// operations are the main window's buttons:
//  - Search: one press of Search. SearchFolders of the folder adds a row for
//    every file it lists below the rows there are, and a search that listed
//    any then sorts the whole list by the order of the press. The current
//    folder becomes the folder searched, with its trailing '/'. A search that
//    fails (the system ran out of descriptors or memory, see SearchOptions)
//    adds nothing: the rows and the counters stay as they were, and Failure
//    says which folder and why.
//  - Sort: the sort menu. Orders the rows as SortSongRows does, ties
//    included: by 0, 1 or 2, or by the key of an optional column
//    (ListColumnKey, kTable only); any other column leaves them as they are.
//  - Save: Save List. Writes the rows with the location tag as
//    WriteSongList does; on success the artist width is the written one.
//  - Clear: Clear list. No rows, the song count and the total 0; the artist
//    width and the current folder stay.
//
// A list keeps its rows in one of two forms, chosen when it is made; the
// rows, their order and every byte written are the same in both:
//  - kTable: a SongTable that a grid reads in place (Cells): row 0 the
//    header "Artist/Group", "Songname", "Size", rows 1 to N the entries,
//    column 2 the size text, and an empty spare row N + 1; out of view,
//    column 3 holds each row's file (its folder and name), column 4 its
//    size in bytes, as decimal text, for the exports, and column 5 its audio
//    properties (table/listcolumns.h), all empty for a row added by Add.
//    Cells shows the three designed columns, then the optional columns
//    chosen with ShowColumns (none at first), which the sort orders by too
//    (ListOrder's column the key of an optional column);
//  - kCompact: SongRows, the texts in blocks, for lists of millions of
//    songs; kCompactWithFiles also keeps each row's folder and file name,
//    which the exports need (Rows).
//
// Beside a window, a list in table form also searches and saves on threads
// of their own, so that the window keeps answering. StartSearch begins
// what Search does (BackgroundSearch): the list is only read meanwhile and
// stays as it was until EndSearch takes the outcome, which is exactly what
// Search would have left; StopSearch drops it and leaves the list as it
// was. StartSave writes what Save writes (BackgroundSave); EndSave gives its
// status and keeps the artist width. Neither may overlap the other, and
// nothing may change the list while either runs. `finished` is called on
// the working thread once the outcome is ready; it must not call the list
// back (a window posts itself a message from it).
//
// A list being destroyed stops its search and waits for its save.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/songexport.h"
#include "listfile/songlist.h"
#include "scan/backgroundsearch.h"
#include "scan/folderscan.h"
#include "scan/search.h"
#include "table/celltexts.h"
#include "table/listcolumns.h"
#include "table/maintablestate.h"
#include "table/rowfilter.h"
#include "table/songrows.h"
#include "table/songtable.h"

namespace tunevault {

class BackgroundSave;
class BackgroundSort;
class ScanCache;

// The order a list is kept in: the key column (0 the artist, 1 the song
// name, 2 the size text, ListColumnKey of an optional column; any other
// value keeps the rows as they are) and whether it is inverted.
struct ListOrder {
  int column = 0;
  bool inverted = false;
};

// What one press of Search searches with: the main window's check boxes and
// sort menu, or scan's options.
struct ListSearch {
  bool subdirs = false;        // "Sub-dirs", --subdirs
  bool allAudio = false;       // "All audio files", --audio
  bool namesFromTags = false;  // "Names from tags", --tags
  ListOrder order;             // the sort menu's marks, --sort and --inverted
  // Called on the searching thread after each folder read (see
  // SearchOptions::progress).
  SearchProgressFn progress;
  // When set, every folder that could not be read is appended (Search only).
  std::vector<FolderError>* folderErrors = nullptr;
  // When set, counts the entries passed over as no files (see
  // SearchOptions::notFiles).
  size_t* notFiles = nullptr;
};

class MainList {
 public:
  enum class RowForm { kTable, kCompact, kCompactWithFiles };

  explicit MainList(RowForm form = RowForm::kTable);
  ~MainList();
  MainList(MainList&&) noexcept;
  // Only while neither list searches or saves.
  MainList& operator=(MainList&&) noexcept;

  int32_t SongCount() const { return state_.songCount; }
  int64_t TotalBytes() const { return state_.totalBytes; }
  int ArtistWidth() const { return state_.artistWidth; }
  const MainTableState& State() const { return state_; }
  const std::string& CurrentFolder() const { return currentFolder_; }
  void SetCurrentFolder(std::string folder) { currentFolder_ = std::move(folder); }

  // The rows in table form (kTable), as a grid shows them.
  const SongTable& Table() const { return table_; }
  const CellTexts& Cells() const {
    view_.cells.Bind(&table_);
    return view_.cells;
  }
  // The optional columns Cells shows after the three designed ones. They
  // belong to the list's place: a list moved into it shows them as well.
  void ShowColumns(std::vector<ListColumn> columns) { view_.cells.Show(std::move(columns)); }
  const std::vector<ListColumn>& ShownColumns() const { return view_.cells.Shown(); }
  // The rows in compact form (kCompact, kCompactWithFiles).
  const SongRows& Rows() const { return rows_; }

  SearchResult Search(const std::string& folder, const ListSearch& how);
  // The folder and errno that made the last search fail.
  const FolderError& Failure() const { return failure_; }
  // A word for the user when the last search with names from tags found
  // the scan cache damaged and set it aside; empty otherwise. A tags search
  // opens only the files the cache does not know as they are now.
  std::string CacheWarning() const;
  void Sort(ListOrder order);
  Status Save(const std::string& path, std::string_view tag);
  void Clear();
  // Puts one more row below the rows there are, counted in as a search
  // counts a file it lists, and does not sort.
  void Add(std::string_view artist, std::string_view song, int64_t bytes);

  // Beside the caller (kTable only). With a `findText` that is not empty the
  // outcome also comes with the rows prepared for finding it.
  void StartSearch(std::string folder, const ListSearch& how, std::string findText, std::function<void()> finished);
  bool Searching() const { return search_ != nullptr; }
  // True once the outcome is ready and until EndSearch takes it.
  bool SearchReady() const;
  // What the running search has found so far, counted on from the list's
  // counters.
  BackgroundSearch::Progress SearchNow() const;
  // Takes a ready outcome into the list and ends the search: kFound, the
  // rows and counters of the outcome (and, given `find`, the filter prepared
  // for the find text); kNothingFound, only the current folder changes;
  // kFailed, nothing changes and Failure says why. kStopped when nothing is
  // ready: the search goes on.
  SearchResult EndSearch(RowFilter* find = nullptr);
  void StopSearch();

  // Sort beside the caller (kTable only): the rows are sorted on a copy,
  // and with a `findText` the outcome comes prepared for finding it; the
  // list is only read meanwhile. EndSort takes the sorted rows in (and, given
  // `find`, the prepared filter). Neither a search nor a save may overlap it.
  void StartSort(ListOrder order, std::string findText, std::function<void()> finished);
  bool Sorting() const { return sort_ != nullptr; }
  bool SortReady() const;
  void EndSort(RowFilter* find = nullptr);
  // The find text typed while a search runs, which the outcome is then
  // prepared for.
  void SetSearchFindText(std::string text);

  void StartSave(std::string path, std::string tag, std::function<void()> finished);
  // Any other writing of the list beside the caller (an export, a web
  // page), under the same rules as StartSave; EndSave gives its status and
  // leaves the artist width alone.
  void StartWrite(std::function<Status()> write, std::function<void()> finished);

  // Writes the rows (kTable) as records in `format` (listfile/songexport.h),
  // each with its size and its file's path, as tunevault-cli scan --format
  // writes them: with `tag` as each record's list when it is not empty, and
  // with the file's format when `withFormat`. The file is replaced only once
  // it is written whole.
  Status Export(const std::string& path, ExportFormat format, std::string_view tag, bool withFormat) const;
  bool Saving() const { return save_ != nullptr; }
  bool SaveReady() const;
  // Waits for the save, ends it and gives its status.
  Status EndSave();

 private:
  class RowAdder;

  // The options of a search of `folder`; with names from tags, a new
  // cache of what the files' tags gave (cache/scancache.h).
  SearchOptions OptionsOf(const ListSearch& how, const std::string& folder);
  // Takes the list back to its first `count` rows and `state`.
  void CutBack(int32_t count, const MainTableState& state);
  void KeepWidth(const Status& status, int width);

  RowForm form_;
  SongTable table_{kFilesColumns};
  // What a grid holds of the list: bound to this list's table, whatever is
  // moved in, and with the columns chosen here.
  struct View {
    ListCells cells;
    View() = default;
    View(View&&) noexcept {}
    View& operator=(View&&) noexcept { return *this; }
  };
  mutable View view_;
  SongRows rows_;
  MainTableState state_;
  std::string currentFolder_;
  FolderError failure_;
  std::shared_ptr<ScanCache> cache_;  // the last search's
  // Last, so that a running search is stopped and a save written before the
  // rows they read go.
  std::unique_ptr<BackgroundSearch> search_;
  std::unique_ptr<BackgroundSave> save_;
  std::unique_ptr<BackgroundSort> sort_;
  bool writesWidth_ = false;  // the save running is Save List's, which keeps the artist width
};

}  // namespace tunevault
