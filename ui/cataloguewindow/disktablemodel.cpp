/*
 * Answers a table view's questions from a snapshot of disk rows. SetRows swaps the whole snapshot
 * inside a model reset; after that the view asks for counts, titles and cells, and a cell's text
 * is made when it is asked for. The column numbers in the cell code are positions in the array of
 * titles, so the two must change together.
 */
#include "ui/cataloguewindow/disktablemodel.h"

#include <QDateTime>
#include <QFile>

#include "text/megabytetext.h"

namespace {

const char* const kHeaders[] = {"Disk", "Plugged in", "Songs", "Size", "Capacity", "Free", "Scanned", "Folder"};

QString Bytes(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Sizes as the windows show them: megabytes, with gigabytes for disks.
QString Size(int64_t bytes) {
  // From 2^30 bytes up, the size is counted in units of 2^30 with two decimals: 1610612736 bytes
  // give "1.50 Gb".
  if (bytes >= (int64_t{1} << 30))
    return QString::number(static_cast<double>(bytes) / static_cast<double>(int64_t{1} << 30), 'f', 2) + " Gb";
  return QString::fromStdString(tunevault::MegabyteText(bytes));
}

}  // namespace

void DiskTableModel::SetRows(std::vector<tunevault::DiskRow> rows) {
  // A reset makes attached views drop their indexes and selection, so a caller that wants the same
  // disk chosen afterwards has to note it before.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int DiskTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and the cells of a flat table have no rows below them.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DiskTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(std::size(kHeaders));
}

QVariant DiskTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const tunevault::DiskRow& row = rows_[static_cast<size_t>(index.row())];
  const tunevault::DiskFacts& disk = row.disk;
  if (role == Qt::TextAlignmentRole && index.column() >= 2 && index.column() <= 5)
    return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::ToolTipRole && index.column() == 0)
    return disk.uuidIsFolder ? QString("Known by its folder") : "UUID " + Bytes(disk.uuid);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: return Bytes(disk.label);
    case 1: return row.mounted ? QString("Yes") : QString("No");
    case 2: return QString::number(disk.songs);
    case 3: return Size(disk.bytes);
    case 4: return Size(disk.capacity);
    case 5: return Size(disk.free);
    case 6: return QDateTime::fromSecsSinceEpoch(disk.scanned).toString("yyyy-MM-dd HH:mm");
    // The folder is a file name in the system's encoding, so it is decoded as one, not as UTF-8
    // like the label.
    case 7: return QFile::decodeName(QByteArray::fromStdString(disk.folder));
    default: return {};
  }
}

QVariant DiskTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The section is signed: a negative one is refused before the cast would turn it into a huge
  // index.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      static_cast<size_t>(section) >= std::size(kHeaders))
    return {};
  return QString(kHeaders[section]);
}
