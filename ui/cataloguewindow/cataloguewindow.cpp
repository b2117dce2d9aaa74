/*
 * Shows the catalogue's disks in a table and adds or rescans a disk on a worker thread. AddClick
 * and RescanClick hand StartScan a function; the worker opens its own Catalogue, runs the function
 * and leaves status and outcome in a Job shared with the window. A timer on the window's thread
 * polls that Job, shows its progress and calls ScanEnded once it is done, which joins the thread
 * and reloads the table through Refresh. AddClick, RescanClick and RemoveClick return at once
 * while Scanning() holds, so that one scan runs at a time.
 */
#include "ui/cataloguewindow/cataloguewindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

#include "cache/scancache.h"
#include "catalogue/catalogue.h"
#include "catalogue/diskplace.h"
#include "text/megabytetext.h"
#include "ui/cataloguewindow/disktablemodel.h"
#include "ui/widgets/keptsettings.h"
#include "ui/widgets/look.h"
#include "ui/widgets/messages.h"

namespace {

// How often a visible window reloads the disks to notice one plugged in or taken out.
constexpr int kPluggedCheckMs = 3000;
// How often a running scan is polled; its end is noticed at the next tick.
constexpr int kProgressMs = 100;

QString Shown(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

// A scan beside the window: its thread, what it has found so far, and its
// outcome once it is done.
struct CatalogueWindow::Job {
  // Set by the window and read by the scan through DiskScanOptions::stop, hence atomic rather than
  // under the mutex.
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::mutex mutex;
  // Songs and folder change while the scan runs: the progress callback writes them and the timer
  // reads them, both under the mutex.
  int32_t songs = 0;
  std::string folder;
  // Status and outcome are written once as the thread ends; ScanEnded reads them after the join,
  // so without the lock.
  tunevault::Status status;
  tunevault::DiskScanOutcome outcome;
  // Must be joined before the Job goes: destroying a joinable std::thread terminates the program.
  std::thread thread;
  QTimer* timer = nullptr;
};

CatalogueWindow::CatalogueWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Catalogue");
  setWindowIcon(ProgramIcon());
  // Each operation opens the catalogue anew from this path, so a changed path counts from the next
  // one on.
  cataloguePath = tunevault::Catalogue::DefaultPath();
  CreateControls();
  resize(720, 320);
  KeepWindowPlace(this, "catalogue");
}

CatalogueWindow::~CatalogueWindow() {
  if (job_) {
    // Setting the flag only asks for an end; the join must follow, as the thread uses the Job
    // through a raw pointer.
    job_->stop = true;
    if (job_->thread.joinable()) job_->thread.join();
  }
}

void CatalogueWindow::CreateControls() {
  disks_ = new DiskTableModel(this);
  diskTable_ = new QTableView(this);
  diskTable_->setObjectName("diskTable");
  diskTable_->setModel(disks_);
  diskTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  diskTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  diskTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  diskTable_->verticalHeader()->hide();
  diskTable_->horizontalHeader()->setStretchLastSection(true);

  scanLabel_ = new QLabel(this);
  scanLabel_->setObjectName("scanLabel");
  // Folder names and messages are shown here; characters such as '<' must not be read as markup.
  scanLabel_->setTextFormat(Qt::PlainText);
  scanProgress_ = new QProgressBar(this);
  scanProgress_->setObjectName("scanProgress");
  scanProgress_->setRange(0, 0);  // how many files a disk holds is known only at the end
  scanProgress_->hide();

  auto* labelCaption = new QLabel("&Label:", this);
  labelEdit_ = new QLineEdit(this);
  labelEdit_->setObjectName("labelEdit");
  labelEdit_->setPlaceholderText("the disk's own");
  labelCaption->setBuddy(labelEdit_);
  const auto button = [this](const char* text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    return b;
  };
  addButton_ = button("&Add", "addButton");
  addButton_->setToolTip("Scans the folder open in the main window and keeps it as a disk");
  rescanButton_ = button("&Rescan", "rescanButton");
  removeButton_ = button("Re&move", "removeButton");
  stopButton_ = button("&Stop", "stopButton");
  stopButton_->hide();
  closeButton_ = button("Close", "closeButton");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(labelCaption);
  buttons->addWidget(labelEdit_);
  for (QPushButton* b : {addButton_, rescanButton_, removeButton_, stopButton_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(closeButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(diskTable_);
  layout->addWidget(scanLabel_);
  layout->addWidget(scanProgress_);
  layout->addLayout(buttons);

  connect(addButton_, &QPushButton::clicked, this, &CatalogueWindow::AddClick);
  connect(rescanButton_, &QPushButton::clicked, this, &CatalogueWindow::RescanClick);
  connect(removeButton_, &QPushButton::clicked, this, &CatalogueWindow::RemoveClick);
  connect(stopButton_, &QPushButton::clicked, this, &CatalogueWindow::StopClick);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  pluggedTimer_ = new QTimer(this);
  pluggedTimer_->setInterval(kPluggedCheckMs);
  connect(pluggedTimer_, &QTimer::timeout, this, [this] {
    if (!Scanning()) Refresh();
  });
}

void CatalogueWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
  pluggedTimer_->start();
}

void CatalogueWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  pluggedTimer_->stop();
}

void CatalogueWindow::Refresh() {
  tunevault::Catalogue catalogue;
  std::vector<tunevault::DiskFacts> disks;
  tunevault::Status status = catalogue.Open(cataloguePath);
  if (status.ok()) status = catalogue.Disks(disks);
  if (!status.ok()) {
    pluggedTimer_->stop();  // one message, not one every few seconds
    disks_->SetRows({});
    scanLabel_->setText(Shown(status.message));
    ShowError(this, status.message);
    return;
  }
  // Read before SetRows, since ChosenLabel looks the label up in the rows now shown. The label,
  // not the row number, finds the disk again after the reload.
  const std::string chosen = ChosenLabel();
  std::vector<tunevault::DiskRow> rows;
  const std::string root = tunevault::DiskRoot();
  for (tunevault::DiskFacts& disk : disks) {
    // Asked before the disk is moved into its row.
    const bool mounted = tunevault::IsPluggedIn(disk, root);
    rows.push_back({std::move(disk), mounted});
  }
  disks_->SetRows(std::move(rows));
  for (int row = 0; row < disks_->rowCount(); ++row)
    if (disks_->Rows()[static_cast<size_t>(row)].disk.label == chosen) diskTable_->selectRow(row);
  // During a scan the label belongs to the scan's progress text.
  if (!Scanning()) {
    size_t plugged = 0;
    for (const tunevault::DiskRow& row : disks_->Rows()) plugged += row.mounted ? 1 : 0;
    scanLabel_->setText(QString("%1 disks, %2 plugged in").arg(disks_->rowCount()).arg(plugged));
  }
}

std::string CatalogueWindow::ChosenLabel() const {
  const QModelIndexList chosen = diskTable_->selectionModel()->selectedRows();
  if (chosen.isEmpty()) return {};
  return disks_->Rows()[static_cast<size_t>(chosen.front().row())].disk.label;
}

void CatalogueWindow::AddClick() {
  if (Scanning()) return;
  // Calling an unset std::function would throw, so that case counts as no folder.
  const std::string folder = currentFolder ? currentFolder() : std::string();
  if (folder.empty()) return ShowError(this, "No folder is open in the main window to add as a disk");
  const std::string label = labelEdit_->text().toStdString();
  // Folder and label are captured as copies, so the worker never touches a widget.
  StartScan([folder, label](tunevault::Catalogue& catalogue, const tunevault::DiskScanOptions& options,
                            tunevault::DiskScanOutcome& outcome) {
    return tunevault::AddFolderAsDisk(catalogue, folder, label, options, outcome);
  });
}

void CatalogueWindow::RescanClick() {
  if (Scanning()) return;
  const std::string label = ChosenLabel();
  if (label.empty()) return ShowError(this, "Choose the disk to scan again in the list");
  StartScan([label](tunevault::Catalogue& catalogue, const tunevault::DiskScanOptions& options,
                    tunevault::DiskScanOutcome& outcome) -> tunevault::Status {
    tunevault::DiskFacts disk;
    bool found = false;
    // A failed lookup and a disk that is not there are separate cases: the second comes with an ok
    // status and found false. The disk is looked up afresh rather than taken from the table, whose
    // rows may be older.
    if (tunevault::Status status = catalogue.FindDisk(label, disk, found); !status.ok()) return status;
    if (!found) return {"no disk labelled '" + label + "' in the catalogue"};
    return tunevault::RescanDisk(catalogue, disk, options, outcome);
  });
}

void CatalogueWindow::RemoveClick() {
  if (Scanning()) return;
  const QModelIndexList chosen = diskTable_->selectionModel()->selectedRows();
  if (chosen.isEmpty()) return ShowError(this, "Choose the disk to remove in the list");
  // A copy, because the question box runs an event loop in which pluggedTimer_ can refresh and
  // replace the rows.
  const tunevault::DiskFacts disk = disks_->Rows()[static_cast<size_t>(chosen.front().row())].disk;
  const QString question = QString("Remove the disk \"%1\" and its %2 songs from the catalogue?\n\nThe files on the disk "
                                   "stay as they are.")
                               .arg(Shown(disk.label))
                               .arg(disk.songs);
  if (QMessageBox::question(this, "Tunevault", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  tunevault::Catalogue catalogue;
  tunevault::Status status = catalogue.Open(cataloguePath);
  if (status.ok()) status = catalogue.RemoveDisk(disk.id);
  if (!status.ok()) ShowError(this, status.message);
  Refresh();
}

void CatalogueWindow::StopClick() {
  // The scan ends only when the work heeds the flag; the timer then reaches ScanEnded as after any
  // other scan.
  if (job_) job_->stop = true;
}

void CatalogueWindow::StartScan(std::function<tunevault::Status(tunevault::Catalogue&, const tunevault::DiskScanOptions&,
                                                                tunevault::DiskScanOutcome&)>
                                    work) {
  // Callers check Scanning() first: replacing job_ while its thread runs would destroy a joinable
  // thread.
  auto job = std::make_shared<Job>();
  tunevault::DiskScanOptions options;
  // Points into the Job, as the progress callback does; both hold because the Job is kept until
  // its thread is joined.
  options.stop = &job->stop;
  options.root = tunevault::DiskRoot();
  options.cachePath = tunevault::ScanCache::DefaultPath();
  Job* progress = job.get();
  options.progress = [progress](const tunevault::SearchProgress& now) {
    std::lock_guard lock(progress->mutex);
    progress->songs = now.songCount;
    progress->folder.assign(now.folder);
  };
  const std::string path = cataloguePath;
  // The thread owns what it uses; the window waits for it only when it goes.
  job->thread = std::thread([job = job.get(), options, path, work = std::move(work)] {
    tunevault::Catalogue catalogue;
    tunevault::Status status = catalogue.Open(path);
    tunevault::DiskScanOutcome outcome;
    if (status.ok()) status = work(catalogue, options, outcome);
    // Locked only after the work has returned, as the progress callback takes this same
    // non-recursive mutex. done is set last, so whoever sees it finds status and outcome filled
    // in.
    std::lock_guard lock(job->mutex);
    job->status = std::move(status);
    job->outcome = std::move(outcome);
    job->done = true;
  });
  job->timer = new QTimer(this);
  job->timer->setInterval(kProgressMs);
  connect(job->timer, &QTimer::timeout, this, [this] {
    if (!job_) return;
    // Tested before the lock is taken: ScanEnded lets go of the Job, and its mutex must not be
    // destroyed while held here.
    if (job_->done) return ScanEnded();
    std::lock_guard lock(job_->mutex);
    scanLabel_->setText(QString("Scanning %1: %2 files").arg(Shown(job_->folder)).arg(job_->songs));
  });
  job->timer->start();
  job_ = std::move(job);
  ShowScanning(true);
}

void CatalogueWindow::ScanEnded() {
  // Empties job_ first, so further ticks do nothing, while the local pointer keeps the Job alive
  // to the end of this method.
  std::shared_ptr<Job> job = std::move(job_);
  job->thread.join();
  job->timer->stop();
  // Not deleted directly, because this runs inside the timer's own timeout signal.
  job->timer->deleteLater();
  ShowScanning(false);
  // Comes before the result texts, since Refresh writes its disk count into the same label.
  Refresh();
  const tunevault::DiskScanOutcome& outcome = job->outcome;
  if (!job->status.ok()) {
    scanLabel_->setText(Shown(job->status.message));
    // A scan the user stopped is reported in the label alone, without a box.
    if (!outcome.stopped) ShowError(this, job->status.message);
  } else {
    scanLabel_->setText(QString("Disk \"%1\": %2 songs, %3")
                            .arg(Shown(outcome.disk.label))
                            .arg(outcome.disk.songs)
                            .arg(QString::fromStdString(tunevault::MegabyteText(outcome.disk.bytes))));
    labelEdit_->clear();
    for (int row = 0; row < disks_->rowCount(); ++row)
      if (disks_->Rows()[static_cast<size_t>(row)].disk.label == outcome.disk.label) diskTable_->selectRow(row);
  }
  // Stands apart from the status, so a scan that succeeded can still bring this warning.
  if (!outcome.cacheWarning.empty()) ShowError(this, outcome.cacheWarning);
  // Reached after success, failure and stop alike.
  emit scanFinished();
}

void CatalogueWindow::ShowScanning(bool scanning) {
  // The element type is spelled out because the list mixes QPushButton and QLineEdit pointers.
  for (QWidget* control : std::initializer_list<QWidget*>{addButton_, rescanButton_, removeButton_, labelEdit_})
    control->setEnabled(!scanning);
  stopButton_->setVisible(scanning);
  scanProgress_->setVisible(scanning);
  // Stands until the first progress tick; when a scan ends, Refresh and ScanEnded set the text
  // instead.
  if (scanning) scanLabel_->setText("Scanning…");
}
