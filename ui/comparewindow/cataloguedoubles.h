// Doubles over the catalogue, in the compare window's Doubles view: each
// copy with its disk and its path, and in the view's context menu "Open
// folder" (the folder that holds the copy, in the file manager) and "Move
// to trash" for a copy on a disk that is plugged in. Moving to the trash is
// asked first; the catalogue then forgets the copy, and the own side and
// the view show the catalogue as it is now.
//
// The questions and the desktop's actions go through DoublesHooks, which
// tests replace so that no modal dialog waits for a person and no file
// manager opens.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "catalogue/catalogueside.h"
#include "compare/doubles.h"
#include "compare/texttable.h"

class QWidget;

struct DoublesHooks {
  std::function<bool(QWidget* owner, const QString& question)> confirm;
  std::function<bool(const QString& path)> trash;        // true when the file went to the trash
  std::function<void(const QString& folder)> openFolder;  // shows the folder in the file manager
};

DoublesHooks& CatalogueDoublesHooks();

// The doubles of the own side `lists` (the catalogue's lists, or what a
// compare left of them) as a table of artist, song, disk and path;
// `positions` gets the catalogue position of each row.
tunevault::TextTable CatalogueDoublesTable(const tunevault::CatalogueSide& catalogue, const tunevault::SideLists& lists,
                                           const tunevault::Doubles& doubles, std::vector<size_t>& positions);
