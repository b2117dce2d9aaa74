// SongTableModel: a Qt table model that reads a song table in place.
//
// Row 0 of the table is shown as the view's horizontal header, so it stays
// put while the entries scroll; model row r is table row r + 1, and the model
// has RowCount - 1 rows. No item object exists per cell: data() decodes the
// cell's bytes when the view asks for them, as ShownCellText does.
//
// The texts come from any CellTexts: the main window's SongTable, or the
// compare window's lists.
//
// Handlers change the table directly and then call TableChanged() once, which
// resets the model, so a search or a sort that touches every row costs one
// repaint and not one signal per cell.
//
// ShowOnly narrows the model to some of the table's rows (a find in the
// grid): model row r is then table row rows[r], and the spare row is not
// shown. The table itself keeps every row; TableChanged shows them all again.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "table/celltexts.h"

// A cell's bytes as the grids show them: UTF-8, and a name whose bytes are
// not UTF-8 (a list saved in Windows-1252) read as Windows-1252, as the
// loose match reads it, so "BEYONC\xC9" shows as "BEYONCÉ". Only what is
// shown is decoded; the table keeps the bytes.
QString ShownCellText(std::string_view bytes);

class SongTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  SongTableModel(const tunevault::CellTexts* table, QObject* parent = nullptr);

  const tunevault::CellTexts& table() const { return *table_; }
  void TableChanged();
  // Shows only these table rows, in this order; resets the model.
  void ShowOnly(std::vector<int> rows);
  bool ShowsAll() const { return !shown_.has_value(); }
  // The table row that model row `row` shows.
  int TableRow(int row) const { return shown_ ? (*shown_)[static_cast<size_t>(row)] : row + 1; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const tunevault::CellTexts* table_;
  std::optional<std::vector<int>> shown_;
};
