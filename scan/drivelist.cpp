/*
 * Adds its one entry at construction, which Qt then makes current.
 */
#include "scan/drivelist.h"

DriveList::DriveList(QWidget* parent) : QComboBox(parent) { addItem("/"); }
