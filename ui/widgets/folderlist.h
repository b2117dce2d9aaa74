// FolderList: the folder list of the main window (dir1).
//
// Shows, one folder per line, 16 pixels high: the root "/", each folder down
// to the list's directory, indented one step further per level, and then the
// directory's sub-folders in alphabetical order, one step deeper (names
// beginning with '.' are not shown). The root and the folders down to the
// directory have an open folder icon, the sub-folders a closed one.
//
// A double click, or Enter on the highlighted line, opens that folder: the
// list moves to it and reports changed(). A single click only highlights.
// Opening the folder the list is on does nothing. A folder that cannot be
// read is not opened: a message box says why and the list stays where it is.
//
// It starts on the process's working directory. Paths and names are the file
// system's bytes; they are decoded only to be shown, so folders whose names
// are not valid UTF-8 open like any other.
#pragma once

#include <QListView>
#include <string>

class QStandardItemModel;

class FolderList : public QListView {
  Q_OBJECT

 public:
  explicit FolderList(QWidget* parent = nullptr);

  // The folder the list is on: a full path, no trailing separator except at
  // the root.
  const std::string& directory() const { return directory_; }

  // Opens `path` (absolute; a trailing separator is ignored) as the user
  // would. Returns false when the list did not move to it: it is the folder
  // already shown, or it cannot be read (a message box says so).
  bool OpenFolder(std::string path);
  // Opens the folder on line `row` of the list.
  bool OpenLine(int row);
  // The full path of the folder on line `row`, empty for no such line.
  std::string FolderAt(int row) const;

  // Moves to the root of the file system `mountPoint` unless the list is on
  // it already.
  void SetDrive(const std::string& mountPoint);
  // The mount point of the file system that holds the list's directory.
  std::string Drive() const;

  static constexpr int kLineHeight = 16;
  static constexpr int kIndent = 10;

 signals:
  void changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Lists the directory's lines; false (nothing changed) when its sub-folders
  // cannot be read.
  bool Show(const std::string& path, bool complain);

  QStandardItemModel* model_;
  std::string directory_;
};
