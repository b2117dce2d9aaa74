/*
 * Keeps a song list's rows and counters in step while it is filled, searched, sorted, saved and
 * exported. Found songs come in through RowAdder, which puts them in the table or the compact rows
 * as form_ asks, while state_ counts them. Work beside the caller lives in search_, save_ and
 * sort_: a Start method makes the object, a Ready method asks it, and an End method takes the
 * outcome and drops it. In table form state_.songCount alone says where the entries end, so it
 * must match the rows.
 */
#include "mainlist/mainlist.h"

#include <utility>

#include <algorithm>
#include <cstdlib>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "cache/scancache.h"
#include "listfile/backgroundsave.h"
#include "table/backgroundsort.h"
#include "scan/audiofiles.h"
#include "scan/songtagreader.h"
#include "table/sortsongs.h"

namespace tunevault {

// Where a search puts the rows it lists: the table's next entry row, or the
// compact rows, with the file's folder and name when the list keeps them.
class MainList::RowAdder final : public SongRowSink {
 public:
  explicit RowAdder(MainList& list) : list_(list), table_(list.table_) {}
  void AddRow(const FoundSong& song) override {
    switch (list_.form_) {
      case RowForm::kTable:
        table_.AddRow(song);
        break;
      case RowForm::kCompact:
        list_.rows_.Add(song.artist, song.song, song.bytes);
        break;
      case RowForm::kCompactWithFiles:
        list_.rows_.Add(song.artist, song.song, song.bytes, song.folder, song.name);
        // AddProperties names no row, so it has to follow the Add of the row it belongs to.
        if (song.properties != nullptr) list_.rows_.AddProperties(*song.properties);
        break;
    }
  }

 private:
  MainList& list_;
  TableRows table_;
};

MainList::MainList(RowForm form) : form_(form) {
  table_.AddToRow(0, "Artist/Group");
  table_.SetCellText(1, 0, "Songname");
  table_.SetCellText(2, 0, "Size");
}

MainList::~MainList() = default;
// The grid's view of the first three columns follows the table it belongs
// to, never the one it was moved from.
MainList::MainList(MainList&& other) noexcept { *this = std::move(other); }

// The move constructor comes through here too, so a new field must be added to this list or both
// moves lose it. view_ is left out because its columns stay with the place. state_ is copied, so
// the list moved from keeps its old counters.
MainList& MainList::operator=(MainList&& other) noexcept {
  form_ = other.form_;
  table_ = std::move(other.table_);
  rows_ = std::move(other.rows_);
  state_ = other.state_;
  currentFolder_ = std::move(other.currentFolder_);
  failure_ = std::move(other.failure_);
  cache_ = std::move(other.cache_);
  search_ = std::move(other.search_);
  save_ = std::move(other.save_);
  sort_ = std::move(other.sort_);
  writesWidth_ = other.writesWidth_;
  return *this;
}

SearchOptions MainList::OptionsOf(const ListSearch& how, const std::string& folder) {
  SearchOptions options;
  options.subdirs = how.subdirs;
  if (how.allAudio) options.files = SongFiles::kAllAudio;
  // Dropped for a search by file names as well, so that CacheWarning does not repeat the word of
  // an earlier search.
  cache_.reset();
  if (how.namesFromTags) {
    options.songNames = SongTagReader(options.files);
    // What the tags of each file gave is kept for the next search, which
    // then opens only the files that changed.
    cache_ = std::make_shared<ScanCache>(ScanCache::DefaultPath(), folder, how.subdirs);
    options.namesCache = cache_;
  }
  options.progress = how.progress;
  options.folderErrors = how.folderErrors;
  options.notFiles = how.notFiles;
  return options;
}

SearchResult MainList::Search(const std::string& folder, const ListSearch& how) {
  const MainTableState before = state_;
  // SearchFolders works on a copy, which becomes the current folder only when the search neither
  // failed nor was stopped.
  std::string searched = folder;
  std::vector<std::string> queue;
  SearchOptions options = OptionsOf(how, folder);
  failure_ = {};
  options.failure = &failure_;
  RowAdder adder(*this);
  const SearchResult result = SearchFolders(searched, queue, adder, state_, options);
  if (result == SearchResult::kFailed || result == SearchResult::kStopped) {
    // This must run while state_ still counts the rows this search added, since those are the rows
    // to clear.
    CutBack(before.songCount, before);
    return result;
  }
  currentFolder_ = std::move(searched);
  if (result == SearchResult::kFound) Sort(how.order);
  return result;
}

std::string MainList::CacheWarning() const { return cache_ ? cache_->Warning() : std::string(); }

void MainList::CutBack(int32_t count, const MainTableState& state) {
  if (form_ == RowForm::kTable) {
    // With 10 songs before and 14 now, rows 11 to 14 are cleared and the row count becomes 12: the
    // header, 10 entries and the spare row.
    for (int row = count + 1; row <= state_.songCount; ++row) table_.ClearRow(row);
    table_.SetRowCount(count + 2);
  } else {
    rows_.Truncate(static_cast<size_t>(count));
  }
  // Set last, because the loop above needs the count from before the cut.
  state_ = state;
}

void MainList::Sort(ListOrder order) {
  if (form_ == RowForm::kTable)
    SortSongRows(table_, state_.songCount, order.column, order.inverted);
  else
    rows_.Sort(order.column, order.inverted);
}

void MainList::KeepWidth(const Status& status, int width) {
  if (status.ok()) state_.artistWidth = width;
}

Status MainList::Save(const std::string& path, std::string_view tag) {
  int width = 0;
  const Status status = form_ == RowForm::kTable ? WriteSongList(path, table_, state_.songCount, tag, width)
                                                 : WriteSongList(path, rows_, tag, width);
  KeepWidth(status, width);
  return status;
}

void MainList::Clear() {
  if (form_ == RowForm::kTable) {
    for (int row = 1; row <= state_.songCount; ++row) table_.ClearRow(row);
    table_.SetRowCount(2);
  } else {
    rows_ = SongRows();
  }
  // Zeroed after the loop above has used it. The found-any flag is left as it is.
  state_.songCount = 0;
  state_.totalBytes = 0;
}

void MainList::Add(std::string_view artist, std::string_view song, int64_t bytes) {
  RowAdder adder(*this);
  // AddFoundSong treats state_ as it does in a search, so the flag is put back afterwards: a row
  // added here does not count as something a search found.
  const bool foundAny = state_.foundAny;
  AddFoundSong(adder, state_, {}, {}, bytes, true, artist, song);
  state_.foundAny = foundAny;
}

void MainList::StartSearch(std::string folder, const ListSearch& how, std::string findText,
                           std::function<void()> finished) {
  // Built before the next statement moves `folder` away. The options get no place for a failure
  // here; EndSearch fetches it from the search object.
  SearchOptions options = OptionsOf(how, folder);
  search_ = std::make_unique<BackgroundSearch>(table_, state_, std::move(folder), std::move(options), how.order.column,
                                               how.order.inverted, std::move(finished), std::move(findText));
}

bool MainList::SearchReady() const { return search_ != nullptr && search_->Ready(); }

BackgroundSearch::Progress MainList::SearchNow() const {
  return search_ != nullptr ? search_->Now() : BackgroundSearch::Progress{state_.songCount, state_.totalBytes, {}};
}

SearchResult MainList::EndSearch(RowFilter* find) {
  // This covers both no search at all and one still at work; the latter stays in search_ and can
  // be asked again.
  if (!SearchReady()) return SearchResult::kStopped;
  const SearchResult result = search_->Take(table_, state_, currentFolder_, find);
  // Read before the reset below, which destroys the object that holds it.
  failure_ = search_->Failure();
  search_.reset();
  return result;
}

void MainList::StopSearch() { search_.reset(); }

void MainList::StartSave(std::string path, std::string tag, std::function<void()> finished) {
  save_ = std::make_unique<BackgroundSave>(std::move(path), table_, state_.songCount, std::move(tag),
                                           std::move(finished));
  writesWidth_ = true;
}

void MainList::StartSort(ListOrder order, std::string findText, std::function<void()> finished) {
  sort_ = std::make_unique<BackgroundSort>(table_, state_.songCount, order.column, order.inverted, std::move(findText),
                                           std::move(finished));
}

bool MainList::SortReady() const { return sort_ != nullptr && sort_->Ready(); }

void MainList::EndSort(RowFilter* find) {
  if (sort_ == nullptr) return;
  sort_->Take(table_, find);
  sort_.reset();
}

// With no search under way the text is dropped, not kept for the next one.
void MainList::SetSearchFindText(std::string text) {
  if (search_ != nullptr) search_->SetFindText(std::move(text));
}

void MainList::StartWrite(std::function<Status()> write, std::function<void()> finished) {
  // `write` reports no width, so the argument is ignored, and writesWidth_ keeps EndSave from
  // touching the artist width.
  save_ = std::make_unique<BackgroundSave>([write = std::move(write)](int&) { return write(); }, std::move(finished));
  writesWidth_ = false;
}

// The rows are given to WriteExport through a callback that reads a range counted from 0, while
// entry rows count from 1: begin 0 and end 3 read rows 1 to 3. One error number runs through
// opening, writing and committing, and the first that is not 0 skips the steps after it.
Status MainList::Export(const std::string& path, ExportFormat format, std::string_view tag, bool withFormat) const {
  const SongTable& table = table_;
  // A negative count would turn into a huge size_t, so it is held at 0.
  const RecordSource records{static_cast<size_t>(std::max(0, state_.songCount)),
                             [&](size_t begin, size_t end, const RecordFn& fn) {
                               std::string audioFormat;
                               PropertiesView view;
                               AudioProperties properties;
                               for (size_t at = begin; at < end; ++at) {
                                 const int row = static_cast<int>(at) + 1;
                                 const std::string& file = table.CellText(3, row);
                                 const int64_t bytes = std::strtoll(table.CellText(4, row).c_str(), nullptr, 10);
                                 SongRecord record = SearchRecord(table.CellText(0, row), table.CellText(1, row), bytes, file);
                                 record.list = tag;
                                 if (withFormat) {
                                   audioFormat = AudioFormatOf(file);
                                   record.format = audioFormat;
                                 }
                                 const std::string& packed = table.CellText(kPropertiesColumn, row);
                                 if (!packed.empty()) {
                                   properties = UnpackProperties(packed);
                                   view = ViewOf(properties);
                                   // The record only points at `view`, which the next row with
                                   // properties overwrites, so `fn` has to be done with it when it
                                   // returns.
                                   record.properties = &view;
                                 }
                                 fn(record);
                               }
                             }};
  // A list that a search with names from tags made writes what the files
  // hold too, as tunevault-cli scan --tags does.
  bool withProperties = false;
  // One row with properties turns their fields on for the whole export, so the loop stops at the
  // first.
  for (int row = 1; row <= state_.songCount && !withProperties; ++row)
    withProperties = !table.CellText(kPropertiesColumn, row).empty();
  AtomicFile file(path);
  int error = file.Open();
  if (error == 0)
    error = WriteExport(format, records, true, withFormat, !tag.empty(), withProperties,
                        [&file](std::string_view bytes) { return file.Append(bytes); });
  if (error == 0) error = file.Commit();
  return error == 0 ? Status{} : Status{IoErrorText(error), error};
}

bool MainList::SaveReady() const { return save_ != nullptr && save_->Ready(); }

Status MainList::EndSave() {
  if (save_ == nullptr) return {};
  int width = 0;
  // The status and the width must be fetched before the object goes. With no save under way the
  // method has already returned an ok status.
  const Status status = save_->Wait(width);
  save_.reset();
  if (writesWidth_) KeepWidth(status, width);
  return status;
}

}  // namespace tunevault
