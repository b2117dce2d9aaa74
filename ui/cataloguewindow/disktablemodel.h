// DiskTableModel: the disks of the catalogue for a table view, one row a
// disk (catalogue/disktable.h's DiskRow: its facts and whether it is
// plugged in): its label, whether it is plugged in, its songs, their size,
// its capacity and free space, when it was scanned, and its folder.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "catalogue/disktable.h"

class DiskTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DiskTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetRows(std::vector<tunevault::DiskRow> rows);
  const std::vector<tunevault::DiskRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<tunevault::DiskRow> rows_;
};
