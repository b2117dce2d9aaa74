// CopyToFolder: "Copy to folder..." of the compare window: the own side's
// songs, when it was opened from the catalogue, copied from the disks
// plugged in into a folder (catalogue/givesongs.h), for a friend who lacks
// them.
//
// The user chooses the folder; the window then says what will be copied
// (how many songs and megabytes, how many are there already and are left
// as they are, how many are on disks not plugged in, and which) and asks
// before it starts. Too little room in the folder is said before anything
// is copied. The copy runs beside the window under a progress dialog whose
// Cancel ends it after the file being copied is dropped, so only whole
// files are left; what was copied is said at the end.
//
// The questions and answers go through CopyToFolderHooks, which tests
// replace so that no modal dialog waits for a person.
#pragma once

#include <QString>
#include <functional>

#include "catalogue/catalogueside.h"
#include "compare/sidelists.h"

class QWidget;

struct CopyToFolderHooks {
  // The folder to copy into; empty when the user cancels.
  std::function<QString(QWidget* owner)> chooseFolder;
  // Whether to go on, asked with `question`.
  std::function<bool(QWidget* owner, const QString& question)> confirm;
  // What was done.
  std::function<void(QWidget* owner, const QString& outcome)> tell;
  // Called once the progress dialog shows (tests press its Cancel).
  std::function<void(QWidget* progress)> copying;
};

CopyToFolderHooks& CopyHooks();

// `left` is what the own side holds now: the catalogue's lists, or what a
// compare left of them.
void CopyToFolder(QWidget* owner, const tunevault::CatalogueSide& catalogue, const tunevault::SideLists& left);
