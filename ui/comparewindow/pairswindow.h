// PairsWindow: a small window that shows a table of texts in a read-only
// grid, for checking what a loose compare paired ("Loose pairs": each own
// song beside the friend's song it paired with) or what one side holds
// more than once ("Doubles": the entries of each such song together, each
// with its list).
//
// It holds its own copy of the texts, so it stays as it was when the lists
// of the compare window change, until it is shown with a new table. The
// compare window owns one such window for the pairs and one for the
// doubles; closing one only hides it, and so does Escape (once the grid's
// find field, if it holds a text, has been emptied by the first press). It
// first opens over the middle of the window that owns it, or where it stood
// in the last run (KeepPlace). Made larger, the grid takes the new room.
//
// Made sortable, a left press on a column's title orders the rows by it
// (TextTable::Sort), a second press on the same title the other way round;
// "Better copies" is such a window.
//
// The controls are the window's own, each with an object name that says
// what it is (grid, summaryLabel).
#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>

#include "compare/texttable.h"

class QKeyEvent;
class QPoint;
class QLabel;
class SongGrid;

class PairsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PairsWindow(QWidget* parent = nullptr);
  ~PairsWindow() override;

  // Shows `table` under `caption`, with `summary` above the grid and the
  // columns `widths` wide, and brings the window to the front.
  void ShowTable(const QString& caption, const QString& summary, tunevault::TextTable table,
                 std::initializer_list<int> widths);

  // Keeps the window's size and place under `key` from run to run
  // (ui/widgets/keptsettings.h).
  void KeepPlace(const QString& key);

  void MakeSortable();
  // A right press on a row of the grid calls `menu` with the row of the
  // table shown (from 0, whatever a find leaves out) and where it was
  // pressed on the screen.
  void OfferRowMenu(std::function<void(size_t row, const QPoint& globalAt)> menu);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SortBy(int column);

  SongGrid* grid_;
  QLabel* summaryLabel_;
  std::unique_ptr<tunevault::TextTable> table_;
  bool placed_ = false;
  int sortColumn_ = -1;
  bool inverted_ = false;
};
