// The main window's sort menu and sort handlers.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "table/sortsongs.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/songgrid.h"
#include "ui/widgets/sortmenu.h"

namespace {

// The menu items are checkable actions, and Qt flips an action's mark before
// it emits triggered. The handlers decide from the mark the item had before
// the click, so they work the same when the menu calls them and when they are
// called directly.
bool CheckedBeforeClick(const QObject* sender, const QAction* item) {
  return sender == item ? !item->isChecked() : item->isChecked();
}

}  // namespace

void TForm1::mouse(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  if (y >= kSortMenuBand) return;
  if (Searching()) return;  // the search sorts its outcome by the marks it began with
  if (Saving()) return;     // the list being written is read from the table
  PopupCentred(PopupMenu1, SortMenuPoint(pos(), string1->pos(), x, y));
}

// Makes `chosen` the only checked key item and sorts, unless it was the
// checked one already; then nothing changes and the table is not sorted again.
static void ChooseKey(TForm1* form, const QObject* sender, QAction* chosen) {
  const bool wasChecked = CheckedBeforeClick(sender, chosen);
  chosen->setChecked(true);
  if (wasChecked) return;
  for (QAction* item : {form->Name1, form->Size1, form->Songname1})
    if (item != chosen) item->setChecked(false);
  form->SortSongs();
}

void TForm1::Name1Click() { ChooseKey(this, sender(), Name1); }
void TForm1::Size1Click() { ChooseKey(this, sender(), Size1); }
void TForm1::Songname1Click() { ChooseKey(this, sender(), Songname1); }

void TForm1::Inverstorder1Click() {
  Inverstorder1->setChecked(!CheckedBeforeClick(sender(), Inverstorder1));
  SortSongs();
}

int TForm1::SortColumn() const {
  // Artist first; with none checked nothing moves.
  return Name1->isChecked() ? 0 : Songname1->isChecked() ? 1 : Size1->isChecked() ? 2 : -1;
}

void TForm1::SortSongs() {
  QPushButton* const buttons[] = {searchButton, SaveButton, ClearButton, CompareButton, AboutButton, ExitButton};
  for (QPushButton* button : buttons) button->setEnabled(false);

  tunevault::SortSongRows(table, state.songCount, SortColumn(), Inverstorder1->isChecked());

  for (QPushButton* button : buttons) button->setEnabled(true);
  string1->TableChanged();
}
