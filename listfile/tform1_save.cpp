// The main window's Save List handler.
#include <QString>
#include <optional>

#include "app/filedialog.h"
#include "app/forms.h"
#include "app/messages.h"
#include "app/text.h"
#include "app/tform1.h"
#include "dialogs/tform5.h"
#include "listfile/songlist.h"

// Writes the entries of the main table to the file chosen in SAVE1, with the
// location tag when it is in force. The artist width is kept only when the
// list was written; a failure shows its message and leaves the previous file
// as it was.
void TForm1::SaveButtonClick() {
  const std::optional<QString> chosen = SAVE1->Execute();
  if (!chosen) return;
  int width = 0;
  const tunevault::Status status =
      tunevault::WriteSongList(StoredPath(*chosen), table, state.songCount, Form5->TagInForce(), width);
  if (!status.ok()) {
    ShowError(this, status.message);
    return;
  }
  state.artistWidth = width;
}
