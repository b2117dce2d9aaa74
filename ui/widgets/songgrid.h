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
//
// Growing (ShareGrowth): when the grid is made wider or narrower, the
// columns named share the difference in proportion to their widths, the
// others keep theirs, so long texts use the room a larger window gives.
// The widths they share from are those set when sharing began, or last set
// by the user's dragging (or the code's AnchorWidths, SetSharedWidths);
// back at that width the grid has exactly those widths again. Columns that
// were wider together than the grid (beside a vertical scroll bar) first
// come into view as it grows, and only the room past them is shared.
//
// Find while typing: a small find field stands on the header row, in the
// widest empty stretch at its right (past the last column when the grid
// has room there, else in the blank end of a column title), clear of every
// title and divider where it can be. What is typed there narrows the grid,
// at each keystroke, to the entries whose artist or song holds each of its
// words, read as a loose compare reads them (RowFilter); Escape, in the
// field or in the grid, empties it and shows every row again. Only the view narrows: the
// table keeps every row, and whoever changes it calls TableChanged, after
// which the same find is applied to the new rows. shownRowsChanged follows
// every change of the rows shown.
//
// Folding beside the grid (FindBeside): the texts of a big table (from
// kFoldBesideRows rows) are folded for finding on a thread of their own,
// so that the first key typed does not hold the window; the grid narrows
// once they are folded. Its owner then calls BeforeTableChange before it
// changes the table, which ends any folding of the rows there were.
#pragma once

#include <QByteArray>
#include <QTableView>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "table/celltexts.h"
#include "table/rowfilter.h"
#include "ui/widgets/songtablemodel.h"

class QLineEdit;
class QMimeData;
class QMouseEvent;

class SongGrid : public QTableView {
  Q_OBJECT

 public:
  SongGrid(const tunevault::CellTexts* table, std::initializer_list<int> columnWidths, QWidget* parent = nullptr);
  ~SongGrid() override;

  void FindBeside() { findBeside_ = true; }
  void BeforeTableChange();
  // True while the rows are being folded beside the grid.
  bool FoldingBeside() const { return folding_ != nullptr; }
  static constexpr int kFoldBesideRows = 100000;

  const tunevault::CellTexts& table() const { return model_->table(); }
  SongTableModel* songModel() const { return model_; }
  // Call once after a handler has changed the table.
  void TableChanged();
  // The same, with the find already prepared over the new rows elsewhere
  // (a search folds them on its own thread); an unprepared one is ignored.
  void TableChanged(tunevault::RowFilter prepared);
  // The find field's text (UTF-8) while it holds one that can narrow the
  // grid; empty otherwise.
  std::string FindText() const;

  QLineEdit* findField() const { return find_; }
  // Puts the keyboard in the find field, its text selected (Ctrl+F).
  void StartFind();
  // Empties the find field, so that every row shows again.
  void ClearFind();
  // True while a find leaves rows out.
  bool Narrowed() const { return !model_->ShowsAll(); }
  // The entry rows of the table, and how many of them the grid shows.
  int Entries() const { return std::max(0, table().RowCount() - 2); }
  int ShownEntries() const { return Narrowed() ? model_->rowCount() : Entries(); }
  // How many pixels of a cell `width` pixels wide its text may fill: what
  // the margins the cells keep on either side leave. Wider texts end in "…".
  int TextRoom(int width) const;

  // Shares the grid's growth among `stretching` (every column when empty)
  // from the widths the columns have now, at the width the grid has now.
  void ShareGrowth(std::vector<int> stretching = {});
  // Takes the present widths, at the present width, as those the growth is
  // shared from.
  void AnchorWidths();
  // Sets the columns' widths as they are at the width sharing began (the
  // designed width), and gives them the present growth.
  void SetSharedWidths(const QList<int>& widths);
  // The same, with `stretching` the columns that share the growth from now
  // on (for a grid whose columns come and go).
  void SetSharedWidths(const QList<int>& widths, std::vector<int> stretching);
  // The widths the growth is shared from, one for each column the grid has
  // (its present width for a column that has none).
  QList<int> SharedWidths() const;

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
  void shownRowsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  int sizeHintForColumn(int column) const override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool FilterDrag(QEvent* event);
  // The find field's events: drops, the fold on first focus, and the keys
  // that leave it (Escape clears it). The filter's answer, or nothing when
  // the event goes on to the view's own filter.
  std::optional<bool> FilterFindEvent(QEvent* event);
  // A press or double-click on the header or the rows: told to the owner as
  // mousePressed, a press on a divider left to the header. As FilterFindEvent.
  std::optional<bool> FilterPress(QWidget* source, QMouseEvent* press);
  // Resets the model through `reset` without losing the column widths.
  template <typename Reset>
  void ResetKeepingWidths(const Reset& reset);
  void ApplyFind();
  // Makes the filter ready over the table's rows: at once, or for a big
  // table of an owner that allows it, beside the grid (false until then).
  bool PrepareFilter();
  struct FoldJob;
  // Shows the rows a finished fold found for the text still typed, else
  // finds anew.
  void ShowFoundBeside(FoldJob& job);
  void PlaceFindField();
  // Gives the columns their share of the grid's growth past the anchor.
  void ShareWidths();
  bool Stretches(int column) const;

  SongTableModel* model_;
  QList<int> widths_;
  QLineEdit* find_ = nullptr;
  tunevault::RowFilter filter_;
  std::shared_ptr<FoldJob> folding_;
  bool findBeside_ = false;
  // Growth sharing: on, the columns that stretch (all when empty), and the
  // grid's width and the columns' widths it is shared from.
  bool sharing_ = false;
  std::vector<int> stretching_;
  int anchorWidth_ = 0;
  QList<int> anchorWidths_;
  bool sharingNow_ = false;   // the widths are being set by ShareWidths
  bool userResizing_ = false;  // a press on a divider is held, or a fit runs
};
