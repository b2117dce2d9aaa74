// What the views that a window opens over itself share (the compare
// window's Loose pairs, Doubles and Better copies, and the Group window):
//
// ShowOverOwner shows a view and brings it to the front. The first time,
// unless it stands where it stood in the last run (KeepWindowPlace,
// ui/widgets/keptsettings.h: `placed` is then true), it is moved over the
// middle of the window that owns it (its parent's window), not wherever
// the system puts a new window (the screen's corner, without a window
// manager); `placed` then becomes true. A view without a parent stays
// where the system puts it.
//
// HideOnEscape hides the view for an Escape without modifiers, from a
// view's keyPressEvent: only what reaches the view closes it, so a grid's
// find field that holds a text takes the first Escape itself. It says
// whether it took the key.
#pragma once

class QKeyEvent;
class QWidget;

void ShowOverOwner(QWidget* view, bool& placed);
bool HideOnEscape(QWidget* view, QKeyEvent* event);
