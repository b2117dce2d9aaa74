// SongGrid: the text grid that shows a song table.
//
// A QTableView over a SongTableModel, set up the way every song grid of the
// program looks: the table's row 0 as a fixed header row whose column
// dividers can be dragged, rows 18 pixels high, lines around the header
// cells only, rectangular range selection with the mouse, no editing, scroll
// bars as needed.
//
// Every mouse press on the grid, on the header or on the cells, is reported
// by mousePressed with the position in the grid's client area (inside its
// frame, the header row at the top), so a handler can tell the header band
// from the entries by Y alone.
#pragma once

#include <QTableView>
#include <initializer_list>

#include "table/celltexts.h"
#include "table/songtablemodel.h"

class SongGrid : public QTableView {
  Q_OBJECT

 public:
  SongGrid(const tunevault::CellTexts* table, std::initializer_list<int> columnWidths, QWidget* parent = nullptr);

  const tunevault::CellTexts& table() const { return model_->table(); }
  SongTableModel* songModel() const { return model_; }
  // Call once after a handler has changed the table.
  void TableChanged();

  static constexpr int kRowHeight = 18;

 signals:
  void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SongTableModel* model_;
  QList<int> widths_;
};
