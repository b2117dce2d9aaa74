// The main window's sort menu and sort handlers.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "app/tform1.h"
#include "table/songgrid.h"
#include "table/sortmenu.h"
#include "table/sortsongs.h"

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
  PopupCentred(PopupMenu1, SortMenuPoint(pos(), string1->pos(), x, y));
}

void TForm1::Name1Click() {
  const bool wasChecked = CheckedBeforeClick(sender(), Name1);
  Name1->setChecked(true);
  if (wasChecked) return;
  Size1->setChecked(false);
  Songname1->setChecked(false);
  SortSongs();
}

void TForm1::Size1Click() {
  const bool wasChecked = CheckedBeforeClick(sender(), Size1);
  Size1->setChecked(true);
  if (wasChecked) return;
  Name1->setChecked(false);
  Songname1->setChecked(false);
  SortSongs();
}

void TForm1::Songname1Click() {
  const bool wasChecked = CheckedBeforeClick(sender(), Songname1);
  Songname1->setChecked(true);
  if (wasChecked) return;
  Name1->setChecked(false);
  Size1->setChecked(false);
  SortSongs();
}

void TForm1::Inverstorder1Click() {
  Inverstorder1->setChecked(!CheckedBeforeClick(sender(), Inverstorder1));
  SortSongs();
}

void TForm1::SortSongs() {
  QPushButton* const buttons[] = {searchButton, SaveButton, ClearButton, CompareButton, AboutButton, ExitButton};
  for (QPushButton* button : buttons) button->setEnabled(false);

  // The key column from the marks, Artist first; with none checked nothing moves.
  const int column = Name1->isChecked() ? 0 : Songname1->isChecked() ? 1 : Size1->isChecked() ? 2 : -1;
  tunevault::SortSongRows(table, state.songCount, column, Inverstorder1->isChecked());

  for (QPushButton* button : buttons) button->setEnabled(true);
  string1->TableChanged();
}
