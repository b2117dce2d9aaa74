// FolderList: the list of folders of the chosen root (dir1).
// Placeholder until the folder selection is built.
#pragma once

#include <QListView>
#include <string>

class FolderList : public QListView {
  Q_OBJECT

 public:
  explicit FolderList(QWidget* parent = nullptr);

  // The folder the list is on: a full path, no trailing separator except at
  // the root.
  const std::string& directory() const { return directory_; }

 signals:
  void changed();

 private:
  std::string directory_ = "/";
};
