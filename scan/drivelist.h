// DriveList: the drop-down list of file-system roots (drive1).
// Placeholder until the folder selection is built: lists "/" alone.
#pragma once

#include <QComboBox>

class DriveList : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveList(QWidget* parent = nullptr);

 signals:
  void changed();
};
