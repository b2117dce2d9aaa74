/*
 * Places a view once, as the caller's flag records, and hides it without destroying it.
 */
#include "ui/widgets/ownedview.h"

#include <QKeyEvent>
#include <QWidget>

void ShowOverOwner(QWidget* view, bool& placed) {
  if (!placed && view->parentWidget() != nullptr) {
    const QRect owner = view->parentWidget()->window()->frameGeometry();
    view->move(owner.center() - QPoint(view->width() / 2, view->height() / 2));
    placed = true;
  }
  view->show();
  // A view already shown may lie behind other windows, where show() alone would leave it.
  view->raise();
  view->activateWindow();
}

bool HideOnEscape(QWidget* view, QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) return false;
  view->hide();
  event->accept();
  return true;
}
