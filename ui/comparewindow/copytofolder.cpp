/*
 * Asks for a folder, plans the copy, and carries it out on a second thread while this one keeps
 * the progress dialog alive. The checks run from cheap to binding: nothing to copy, too little
 * room, the user's answer, and then the folder is made. The copier reports through a struct on
 * this function's stack, and a timer carries its figures to the dialog. The call returns after the
 * copier has been joined and the outcome told.
 */
#include "ui/comparewindow/copytofolder.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/userfolders.h"
#include "catalogue/diskplace.h"
#include "catalogue/givesongs.h"
#include "text/megabytetext.h"
#include "ui/widgets/messages.h"

namespace {

QString Shown(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
QString Mb(int64_t bytes) { return QString::fromStdString(tunevault::MegabyteText(bytes)); }

CopyToFolderHooks DefaultHooks() {
  CopyToFolderHooks hooks;
  hooks.chooseFolder = [](QWidget* owner) {
    return QFileDialog::getExistingDirectory(owner, "Copy to folder");
  };
  hooks.confirm = [](QWidget* owner, const QString& question) {
    return QMessageBox::question(owner, "Tunevault", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
  };
  hooks.tell = [](QWidget* owner, const QString& outcome) { QMessageBox::information(owner, "Tunevault", outcome); };
  return hooks;
}

}  // namespace

CopyToFolderHooks& CopyHooks() {
  static CopyToFolderHooks hooks = DefaultHooks();
  return hooks;
}

void CopyToFolder(QWidget* owner, const tunevault::CatalogueSide& catalogue, const tunevault::SideLists& left) {
  const QString chosen = CopyHooks().chooseFolder(owner);
  if (chosen.isEmpty()) return;
  // The encoded bytes serve the file work; the chosen text is kept beside them for the messages.
  const std::string folder = QFile::encodeName(chosen).toStdString();
  const tunevault::GivePlan plan =
      tunevault::PlanGive(catalogue, tunevault::KeptPositions(catalogue.Side(), left), folder, tunevault::DiskRoot());
  // The folder is put in last, so a "%1" within its name is not taken for a place still to be
  // filled.
  QString question = QString("Copy %1 songs (%2) to %3?").arg(plan.copies.size()).arg(Mb(plan.bytes)).arg(chosen);
  if (!plan.already.empty())
    question += QString("\n\n%1 are there already and stay as they are.").arg(plan.already.size());
  if (const std::string unplugged = tunevault::UnpluggedText(plan); !unplugged.empty())
    question += "\n\n" + Shown(unplugged) + ": they are not copied.";
  // The section call drops the first paragraph, the question itself. "Copy 0 songs…?" followed by
  // "3 are there already…" leaves the second part as the explanation.
  if (plan.copies.empty()) return CopyHooks().tell(owner, "Nothing to copy.\n\n" + question.section("\n\n", 1));
  // Room is checked before the question and before MakeFolders, so a refusal here leaves no new
  // folder behind.
  if (!plan.Fits())
    return ShowError(owner, folder, "The songs need " + tunevault::MegabyteText(plan.needed) + " and only " +
                                        tunevault::MegabyteText(plan.free) + " are free there; nothing was copied");
  if (!CopyHooks().confirm(owner, question)) return;
  if (const int error = tunevault::MakeFolders(folder); error != 0) return ShowError(owner, folder, std::strerror(error));

  // The copy runs on a thread of its own; the dialog follows it.
  struct Shared {
    // Atomic because both threads use them without the mutex: the window sets stop, the copier
    // sets done.
    std::atomic<bool> stop{false}, done{false};
    // Guards the progress fields while the copier runs; the status and outcome are read after the
    // join.
    std::mutex mutex;
    tunevault::GiveProgress now;
    std::string current;
    tunevault::Status status;
    tunevault::GiveOutcome outcome;
  } shared;
  QProgressDialog progress("Copying…", "Cancel", 0, static_cast<int>(plan.copies.size()), owner);
  progress.setObjectName("copyProgress");
  progress.setWindowTitle("Copy to folder");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  // With auto-close and auto-reset on, the dialog would reset and hide itself once its value
  // reached the maximum, though the copier might still be at work.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QTimer follow;
  QObject::connect(&follow, &QTimer::timeout, &progress, [&] {
    if (shared.done) return;
    std::lock_guard lock(shared.mutex);
    progress.setValue(static_cast<int>(shared.now.done));
    progress.setLabelText(QString("%1 of %2 songs, %3 of %4\n%5")
                              .arg(shared.now.done)
                              .arg(shared.now.total)
                              .arg(Mb(shared.now.bytesDone))
                              .arg(Mb(shared.now.bytesTotal))
                              .arg(Shown(shared.current)));
  });
  QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&shared] { shared.stop = true; });
  follow.start(100);
  progress.show();
  // The default hooks leave this one empty, and calling an empty std::function throws.
  if (CopyHooks().copying) CopyHooks().copying(&progress);
  // Once the dialog is up, so that a Cancel pressed as it shows is seen
  // before the first file.
  if (progress.wasCanceled()) shared.stop = true;
  // The thread holds references to shared and plan, both locals of this function, so no return may
  // come between here and the join.
  std::thread copier([&shared, &plan] {
    tunevault::GiveOutcome outcome;
    tunevault::Status status = tunevault::CopySongs(plan, &shared.stop, [&shared](const tunevault::GiveProgress& now) {
      std::lock_guard lock(shared.mutex);
      shared.now = now;
      // The dialog's label reads this copy of the name, taken under the lock.
      shared.current.assign(now.current);
    }, outcome);
    // The results are built in the thread's own variables and handed over here. Setting done comes
    // last, so that a loop that sees it finds both results in place.
    std::lock_guard lock(shared.mutex);
    shared.status = std::move(status);
    shared.outcome = std::move(outcome);
    shared.done = true;
  });
  // Handling events here keeps the dialog painted and its Cancel working. processEvents returns at
  // once when nothing is pending, so the short sleep keeps the loop from spinning.
  while (!shared.done) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (progress.wasCanceled()) shared.stop = true;
    if (!shared.done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  copier.join();
  follow.stop();
  // Closing the dialog emits canceled, which sets stop. It therefore comes after the join, and the
  // report below goes by outcome.stopped, not by that flag.
  progress.close();
  const tunevault::GiveOutcome& outcome = shared.outcome;
  if (!shared.status.ok()) return ShowError(owner, shared.status.message);
  QString said = QString("%1 %2 songs (%3) to %4.")
                     .arg(outcome.stopped ? "Cancelled after copying" : "Copied")
                     .arg(outcome.copied)
                     .arg(Mb(outcome.bytes))
                     .arg(chosen);
  for (const std::string& skipped : outcome.skipped) said += "\n" + Shown(skipped);
  CopyHooks().tell(owner, said);
}
