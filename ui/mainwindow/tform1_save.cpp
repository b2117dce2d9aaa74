// The main window's Save List handler.
//
// A list of a few thousand songs is written within the click, as it always
// was. A big one is formatted, written and flushed on a thread of its own
// (BackgroundSave), so that the window keeps painting meanwhile; it is held
// as during a search: the controls that could change the table are disabled,
// Search with them, so nothing the user presses runs or waits to run, and
// the outcome, the artist width or the failure's message, comes when the
// list has been written.
#include <QPushButton>
#include <QString>
#include <optional>
#include <string>

#include "listfile/backgroundsave.h"
#include "listfile/songlist.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/textbytes.h"

// Writes the entries of the main table to the file chosen in SAVE1, with the
// location tag when it is in force. The artist width is kept only when the
// list was written; a failure shows its message and leaves the previous file
// as it was.
void TForm1::SaveButtonClick() {
  if (Searching() || Saving()) return;  // the button is disabled; the table is being read
  const std::optional<QString> chosen = SAVE1->Execute();
  if (!chosen) return;
  if (state.songCount < saveBesideRows) {
    int width = 0;
    const tunevault::Status status =
        tunevault::WriteSongList(StoredPath(*chosen), table, state.songCount, Form5->TagInForce(), width);
    if (status.ok())
      state.artistWidth = width;
    else
      ShowError(this, status.message);
    emit saveFinished();
    return;
  }
  save_ = std::make_unique<tunevault::BackgroundSave>(
      StoredPath(*chosen), table, state.songCount, Form5->TagInForce(),
      [this] { QMetaObject::invokeMethod(this, &TForm1::SaveEnded, Qt::QueuedConnection); });
  searchButton->setEnabled(false);
  HoldControls(true);
}

void TForm1::SaveEnded() {
  if (!Saving() || !save_->Ready()) return;
  int width = 0;
  const tunevault::Status status = save_->Wait(width);
  save_.reset();
  HoldControls(false);
  searchButton->setEnabled(true);
  if (status.ok())
    state.artistWidth = width;
  else
    ShowError(this, status.message);
  emit saveFinished();
  // Exit was pressed meanwhile.
  if (quitAfterSave_) close();
}
