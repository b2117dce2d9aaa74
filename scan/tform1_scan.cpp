// The main window's folder selection and search handlers.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include "app/forms.h"
#include "app/text.h"
#include "app/tform1.h"
#include "dialogs/tform5.h"
#include "scan/drivelist.h"
#include "scan/folderlist.h"
#include "scan/megabytetext.h"
#include "scan/search.h"
#include "scan/songtags.h"
#include "table/songgrid.h"

namespace {

// The wait cursor for as long as a handler runs.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void TForm1::drive1Change() { dir1->SetDrive(drive1->Drive()); }

void TForm1::dir1Change() { currentFolder = dir1->directory(); }

void TForm1::CheckBox1Click() {
  if (!CheckBox1->isChecked()) folderQueue.clear();
}

void TForm1::searchButtonClick() {
  // Until the user opens a folder, search the one the folder list shows.
  if (currentFolder.empty()) currentFolder = dir1->directory();

  const WaitCursor wait;
  tunevault::SearchOptions options;
  options.subdirs = CheckBox1->isChecked();
  if (Form5 != nullptr && Form5->NamesFromTags()) options.songNames = tunevault::ReadSongTags;
  const bool found =
      tunevault::SearchFolders(currentFolder, folderQueue, table, state, options) == tunevault::SearchResult::kFound;
  if (found) {
    SetAutoSizeText(Label3, QString::number(state.songCount));
    SetAutoSizeText(Label4, ShownText(tunevault::MegabyteText(state.totalBytes)));
    SortSongs();  // shows the new rows too
  }
}
