/*
 * Answers the view from a table the model only points to, so the table must outlive it. data()
 * finds its table row through TableRow, and shown_ decides which rows that reaches. Both changes
 * to shown_ happen inside a model reset, so the view drops its old indexes.
 */
#include "ui/widgets/songtablemodel.h"

#include <string>
#include <utility>

#include "base/textdecode.h"

QString ShownCellText(std::string_view bytes) {
  if (tunevault::IsUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromStdString(tunevault::Utf8OrWindows1252(bytes));
}

SongTableModel::SongTableModel(const tunevault::CellTexts* table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

void SongTableModel::TableChanged() {
  beginResetModel();
  // Row numbers kept from a find may be wrong or past the end once the table has changed.
  shown_.reset();
  endResetModel();
}

void SongTableModel::ShowOnly(std::vector<int> rows) {
  beginResetModel();
  shown_ = std::move(rows);
  endResetModel();
}

int SongTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // An empty list still counts as a list and gives 0 rows; with none, 10 table rows give 9.
  return shown_ ? static_cast<int>(shown_->size()) : table_->RowCount() - 1;
}

int SongTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_->ColCount();
}

QVariant SongTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return ShownCellText(table_->Cell(index.column(), TableRow(index.row())));
}

QVariant SongTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return ShownCellText(table_->Cell(section, 0));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags SongTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
