// What the windows keep from one run to the next: the boxes "Sub-dirs",
// "Names from tags" and "All audio files", the folder last opened in the
// main window, and each window's size and place (maximised or not).
//
// They are kept with QSettings in the user's config folder, as
// $XDG_CONFIG_HOME/tunevault/tunevault.conf (~/.config/tunevault/ when
// XDG_CONFIG_HOME is not set). A check mark or a folder is written as it
// changes; a window's place each time the window is hidden, and for the
// windows still shown when the program ends, by KeepShownWindowPlaces.
//
// Nothing kept is needed: without the file, or with a value that does not
// fit (a folder that is gone, a place that cannot be read), the window or
// the control is as it always starts. A place kept on a screen that is no
// longer there (a monitor unplugged) comes back onto a screen there is.
#pragma once

#include <QString>
#include <QVariant>

class QCheckBox;
class QSettings;
class QWidget;

// The program's settings file.
QSettings& KeptSettings();

// Sets `box` as kept under `key` (unchanged when nothing is kept), then
// keeps each change of it.
void KeepCheckMark(QCheckBox* box, const QString& key);

// Gives the top-level `window` the size and place kept under `key`, when
// there are any, and keeps them from now on. True when a kept place was
// given; the window then stands where it stood when it was last hidden.
bool KeepWindowPlace(QWidget* window, const QString& key);
// Keeps the size and place of every window KeepWindowPlace keeps that is
// shown now, as the program ends.
void KeepShownWindowPlaces();

// The value kept under `key`, or `otherwise`; keeps `value` under `key`.
QVariant KeptValue(const QString& key, const QVariant& otherwise = {});
void KeepValue(const QString& key, const QVariant& value);
