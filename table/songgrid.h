// SongGrid: the text grid that shows a song table.
//
// A QTableView over a SongTableModel, set up the way every song grid of the
// program looks: the table's row 0 as a fixed header row whose column
// dividers can be dragged, rows 18 pixels high, lines around the header
// cells only, rectangular range selection with the mouse, no editing, scroll
// bars as needed. A cell text that does not fit its column ends in "…".
//
// Mouse presses: a left press within a few pixels of a column divider on the
// header belongs to the header, which drags the divider; a double-click
// there fits the column to its texts, every row and the header counted.
// Every other press on the grid, on the header or on the cells, is reported
// by mousePressed with the position in the grid's client area (inside its
// frame, the header row at the top), so a handler can tell the header band
// from the entries by Y alone.
//
// Keyboard: the arrow keys move between cells; Tab and Ctrl+Tab (with Shift,
// backwards) move the focus on to the window's next control, as they do from
// any other control.
//
// File drops, once AcceptListDrops() is called: one local file dropped on the
// grid (its cells or its header) is announced by listDropped after the drop
// has ended, with its path as the file system's bytes; several local files
// dropped at once by listsDropped, with their paths in the drop's order.
#pragma once

#include <QByteArray>
#include <QTableView>
#include <initializer_list>
#include <optional>

#include "table/celltexts.h"
#include "table/songtablemodel.h"

class QMimeData;

class SongGrid : public QTableView {
  Q_OBJECT

 public:
  SongGrid(const tunevault::CellTexts* table, std::initializer_list<int> columnWidths, QWidget* parent = nullptr);

  const tunevault::CellTexts& table() const { return model_->table(); }
  SongTableModel* songModel() const { return model_; }
  // Call once after a handler has changed the table.
  void TableChanged();

  // The column whose right-hand divider lies under x (in the header's
  // coordinates, within the header's grip margin), or -1.
  int DividerAt(int x) const;

  void AcceptListDrops();
  // The path of the one local file that `mime` carries, or nothing.
  static std::optional<QByteArray> DroppedFile(const QMimeData* mime);
  // The paths of the local files that `mime` carries, or nothing when it
  // carries none or anything else.
  static std::optional<QList<QByteArray>> DroppedFiles(const QMimeData* mime);

  static constexpr int kRowHeight = 18;

 signals:
  void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
  void listDropped(const QByteArray& path);
  void listsDropped(const QList<QByteArray>& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  int sizeHintForColumn(int column) const override;

 private:
  bool FilterDrag(QEvent* event);

  SongTableModel* model_;
  QList<int> widths_;
};
