/*
 * Works out the menu's place before it opens.
 */
#include "ui/widgets/sortmenu.h"

#include <QMenu>

QPoint SortMenuPoint(QPoint windowPos, QPoint gridPos, int x, int y) { return windowPos + gridPos + QPoint(x, y); }

void PopupCentred(QMenu* menu, QPoint point) {
  // Style and font must apply before sizeHint is measured.
  menu->ensurePolished();
  const int width = menu->sizeHint().width();
  menu->popup(QPoint(point.x() - width / 2, point.y()));
}
