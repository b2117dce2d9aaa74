// Set-up shared by the QtTest programs over the main window.
// ShowMainWindow creates the program's windows, shows the main window and
// waits until it is on screen; a test calls it once, in initTestCase, as
// QVERIFY(ShowMainWindow()), and DestroyForms() in cleanupTestCase.
// FillMainTable puts rows into the main window's table after a Clear list,
// in the given order and unsorted, as if a search had found them.
#pragma once

#include <QtTest>
#include <array>
#include <string>
#include <vector>

#include "ui/app/forms.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/songgrid.h"

// False when the main window was not exposed in time.
inline bool ShowMainWindow() {
  CreateForms();
  Form1->show();
  return QTest::qWaitForWindowExposed(Form1);
}

// One row of the main table: its artist, song and size texts.
using MainRow = std::array<std::string, 3>;

inline void FillMainTable(const std::vector<MainRow>& rows) {
  Form1->ClearButtonClick();
  int row = 0;
  for (const MainRow& cells : rows) {
    ++row;
    for (int col = 0; col < 3; ++col) Form1->table.SetCellText(col, row, cells[static_cast<size_t>(col)]);
  }
  Form1->state.songCount = row;
  Form1->table.SetRowCount(row + 2);
  Form1->string1->TableChanged();
}
