/*
 * Sets no model on construction, so the view shows no rows.
 */
#include "scan/folderlist.h"

FolderList::FolderList(QWidget* parent) : QListView(parent) {}
