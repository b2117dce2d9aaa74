// CatalogueWindow: the disks of the catalogue (catalogue/catalogue.h), each
// with its facts and whether it is plugged in now, and the buttons that add
// the current folder's disk, scan a disk again and remove one.
//
// "Add" scans the folder the main window has open (all its sub-folders,
// every audio file, names from tags) and keeps it as a disk, labelled by
// the text in "Label" or, when that is empty, by its file system's label or
// folder name. "Rescan" scans the chosen disk again; a disk that is not
// plugged in keeps its songs and the window says why. "Remove" asks first.
// A scan runs beside the window: the files found so far and the folder
// being read show under the list, the buttons wait, and "Stop" ends it,
// keeping the catalogue as it was. Whether each disk is plugged in is
// looked at again every few seconds while the window shows.
//
// Every failure (a damaged catalogue, a disk not plugged in, a label taken)
// is shown with ShowError (ui/widgets/messages.h), naming the file or the
// disk; the catalogue is then as it was.
//
// The controls are the window's own, each with an object name that says
// what it is (diskTable, labelEdit, addButton, rescanButton, removeButton,
// stopButton, closeButton, scanLabel, scanProgress), so that what drives
// the window from outside finds them as a user finds them on screen.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "catalogue/diskscan.h"
#include "listfile/songlist.h"

class DiskTableModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

class CatalogueWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CatalogueWindow(QWidget* parent = nullptr);
  ~CatalogueWindow() override;

  // The folder "Add" scans: the main window's current folder.
  std::function<std::string()> currentFolder;
  // The catalogue file; the user's own unless a test says otherwise.
  std::string cataloguePath;

  // Reads the disks again and looks whether each is plugged in.
  void Refresh();
  bool Scanning() const { return job_ != nullptr; }

  void AddClick();
  void RescanClick();
  void RemoveClick();
  void StopClick();

 signals:
  // A scan started by Add or Rescan has ended (done, refused or stopped)
  // and the window shows its outcome.
  void scanFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Job;
  void CreateControls();
  // The label of the disk chosen in the list; empty when none is.
  std::string ChosenLabel() const;
  void StartScan(std::function<tunevault::Status(tunevault::Catalogue&, const tunevault::DiskScanOptions&,
                                                 tunevault::DiskScanOutcome&)>
                     work);
  void ScanEnded();
  void ShowScanning(bool scanning);

  QTableView* diskTable_;
  DiskTableModel* disks_;
  QLineEdit* labelEdit_;
  QPushButton* addButton_;
  QPushButton* rescanButton_;
  QPushButton* removeButton_;
  QPushButton* stopButton_;
  QPushButton* closeButton_;
  QLabel* scanLabel_;
  QProgressBar* scanProgress_;
  QTimer* pluggedTimer_;
  std::shared_ptr<Job> job_;
};
