// Where and how the main window's sort menu opens.
//
// The menu opens for a press in the top band of the song grid: the header row
// and two pixels below it. It is centred horizontally on a screen point that
// is the window's outer position plus the grid's position inside the window
// plus the press position, with no frame or border added, and its top edge is
// at that point's Y.
#pragma once

#include <QPoint>

class QMenu;
class QWidget;

// Presses with a Y below this open the menu.
inline constexpr int kSortMenuBand = 20;

// The screen point for a press at (x, y) in the grid's client area, from the
// window's outer position and the grid's position inside the window.
QPoint SortMenuPoint(QPoint windowPos, QPoint gridPos, int x, int y);

// Opens the menu without waiting for it, centred horizontally on the point
// with its top edge at the point's Y.
void PopupCentred(QMenu* menu, QPoint point);
