// The main window's folder selection and search handlers.
//
// Search runs the song search on a thread of its own (BackgroundSearch), so
// the window keeps painting and answering while folders are read. It never
// reads or writes the table the grid shows while it runs: the grid goes on
// showing the rows from before, nothing the user can press changes them, and
// when the search ends the sorted outcome is swapped in and the grid reset
// once. Stop drops the search and leaves everything as it was before it.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "cache/scancache.h"
#include "scan/backgroundsearch.h"
#include "scan/search.h"
#include "scan/songtagreader.h"
#include "text/megabytetext.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/drivelist.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"
#include "ui/widgets/textbytes.h"

void TForm1::drive1Change() { dir1->SetDrive(drive1->Drive()); }

void TForm1::dir1Change() { currentFolder = dir1->directory(); }

void TForm1::CheckBox1Click() {
  if (!CheckBox1->isChecked()) folderQueue.clear();
}

tunevault::SearchOptions TForm1::WindowSearchOptions() const {
  tunevault::SearchOptions options;
  options.subdirs = CheckBox1->isChecked();
  options.progress = searchProgressHook;
  if (Form5 != nullptr && Form5->AllAudioFiles()) options.files = tunevault::SongFiles::kAllAudio;
  if (Form5 != nullptr && Form5->NamesFromTags()) options.songNames = tunevault::SongTagReader(options.files);
  return options;
}

void TForm1::searchButtonClick() {
  if (Searching()) {  // the button reads "Stop"
    StopSearch();
    return;
  }
  if (Saving()) return;  // the button is disabled while a list is written
  // Until the user opens a folder, search the one the folder list shows.
  std::string folder = currentFolder.empty() ? dir1->directory() : currentFolder;
  countBefore_ = Label3->text();
  totalBefore_ = Label4->text();
  tunevault::SearchOptions options = WindowSearchOptions();
  // What the tags gave is kept for the next search, which then opens only
  // the files that changed.
  if (options.songNames)
    options.namesCache = std::make_shared<tunevault::ScanCache>(tunevault::ScanCache::DefaultPath(), folder, options.subdirs);
  search_ = std::make_unique<tunevault::BackgroundSearch>(
      table, state, std::move(folder), std::move(options), SortColumn(), Inverstorder1->isChecked(),
      [this] { QMetaObject::invokeMethod(this, &TForm1::SearchEnded, Qt::QueuedConnection); },
      string1->FindText());
  ShowSearching(true);
}

void TForm1::StopSearch() {
  search_.reset();
  SetAutoSizeText(Label3, countBefore_);
  SetAutoSizeText(Label4, totalBefore_);
  ShowSearching(false);
  emit searchFinished();
}

void TForm1::SearchEnded() {
  // The word of a search that was stopped after it had finished comes late.
  if (!Searching() || !search_->Ready()) return;
  tunevault::RowFilter find;
  const tunevault::SearchResult result = search_->Take(table, state, currentFolder, &find);
  const tunevault::FolderError failure = search_->Failure();
  search_.reset();
  ShowSearching(false);
  if (result == tunevault::SearchResult::kFound) {
    SetAutoSizeText(Label3, QString::number(state.songCount));
    SetAutoSizeText(Label4, ShownText(tunevault::MegabyteText(state.totalBytes)));
    string1->TableChanged(std::move(find));
  } else {
    SetAutoSizeText(Label3, countBefore_);
    SetAutoSizeText(Label4, totalBefore_);
  }
  if (result == tunevault::SearchResult::kFailed)
    ShowError(this, "Cannot read " + tunevault::SearchFailureText(failure) +
                        ". The search could not go on and added nothing.");
  emit searchFinished();
}

void TForm1::ShowSearchProgress() {
  if (!Searching()) return;
  const tunevault::BackgroundSearch::Progress now = search_->Now();
  // Until a file turns up the counters keep what they showed.
  if (now.songCount != state.songCount) {
    SetAutoSizeText(Label3, QString::number(now.songCount));
    SetAutoSizeText(Label4, ShownText(tunevault::MegabyteText(now.totalBytes)));
  }
  if (!now.folder.empty()) {
    const QString folder = ShownText(now.folder);
    searchFolderLabel->setText(
        searchFolderLabel->fontMetrics().elidedText(folder, Qt::ElideMiddle, searchFolderLabel->width()));
    searchFolderLabel->setToolTip(folder);
  }
}

void TForm1::ShowSearching(bool searching) {
  searchButton->setText(searching ? "Stop" : "Search");
  // Nothing that could change the table, the current folder or what the
  // search reads may run while it does; About and Exit stay.
  HoldControls(searching);
  if (searching) {
    searchFolderLabel->clear();
    searchFolderLabel->setToolTip({});
    searchFolderLabel->show();
    searchProgressTimer_->start();
  } else {
    searchProgressTimer_->stop();
    searchFolderLabel->hide();
  }
}
