// DriveList: the drop-down list of file-system roots (drive1).
//
// Lists "/" first, then the mount points of the file systems a user keeps
// files on (local disks, removable media, network shares), each shown as its
// path and, where the file system has one, its volume name in brackets.
// Kernel and memory file systems (proc, sysfs, cgroup, devpts, tmpfs and the
// like), read-only system images, and mount points that are files are left
// out. It starts on the root that holds the working directory.
//
// Picking a root other than the one shown reports changed(); picking the one
// shown reports nothing. The list shows whatever was picked.
#pragma once

#include <QComboBox>
#include <QString>
#include <string>
#include <vector>

struct DriveRoot {
  std::string path;  // the mount point, as the file system's bytes
  QString volumeName;
};

class DriveList : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveList(QWidget* parent = nullptr);

  // The mount point picked.
  std::string Drive() const;

  // Replaces the roots; the list shows the one that holds `folder` (the
  // longest mount point above it), reporting nothing.
  void SetRoots(std::vector<DriveRoot> roots, const std::string& folder);
  // The root at `index` picked, as by the user.
  void Pick(int index);

  // The mounted roots, "/" first.
  static std::vector<DriveRoot> MountedRoots();
  // The text a root is shown with.
  static QString Caption(const DriveRoot& root);

 signals:
  void changed();

 private:
  std::vector<DriveRoot> roots_;
  int shown_ = -1;
};
