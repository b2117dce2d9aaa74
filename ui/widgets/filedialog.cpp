/*
 * Asks the user for file names and remembers the choice. Execute and ExecuteSeveral go through
 * replaceable static functions, whose defaults build a QFileDialog and configure it with SetUp.
 * Both leave lastName_ alone unless a name was chosen. The default several-files asker checks
 * Ask() first, so replacing that one function redirects both kinds of dialog.
 */
#include "ui/widgets/filedialog.h"

#include <QFileDialog>

FileDialog::FileDialog(QWidget* owner, FileDialogOptions options) : owner_(owner), options_(std::move(options)) {}

std::optional<QString> FileDialog::Execute() {
  std::optional<QString> chosen = Ask()(owner_, options_, lastName_);
  // An empty name counts as a cancel.
  if (chosen && !chosen->isEmpty()) {
    lastName_ = *chosen;
    return chosen;
  }
  return std::nullopt;
}

std::optional<QStringList> FileDialog::ExecuteSeveral() {
  std::optional<QStringList> chosen = AskSeveral()(owner_, options_, lastName_);
  // Empty names go before the emptiness test, so a list of nothing else counts as a cancel and
  // first() below has an element to return.
  if (chosen) chosen->removeAll(QString());
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  lastName_ = chosen->first();
  return chosen;
}

FileDialog::SeveralAsker& FileDialog::AskSeveral() {
  static SeveralAsker asker = [](QWidget* owner, const FileDialogOptions& options,
                                 const QString& lastName) -> std::optional<QStringList> {
    using AskFunction = std::optional<QString> (*)(QWidget*, const FileDialogOptions&, const QString&);
    // target() gives null unless the function object holds a plain function pointer of this very
    // type. A lambda therefore yields null and another function a different address; either means
    // Ask() was replaced.
    const AskFunction* asking = Ask().target<AskFunction>();
    if (asking == nullptr || *asking != &FileDialog::AskWithQtDialog) {
      std::optional<QString> one = Ask()(owner, options, lastName);
      if (!one) return std::nullopt;
      return QStringList{*one};
    }
    QFileDialog dialog(owner);
    // SetUp sets the AnyFile mode, so it must run before the mode is changed below.
    SetUp(dialog, options, lastName);
    // Several files can only be chosen among those that exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
  };
  return asker;
}

FileDialog::Asker& FileDialog::Ask() {
  // Created on the first call and returned by reference, so an assignment lasts for later dialogs.
  static Asker asker = &FileDialog::AskWithQtDialog;
  return asker;
}

std::optional<QString> FileDialog::AskWithQtDialog(QWidget* owner, const FileDialogOptions& options,
                                                   const QString& lastName) {
  QFileDialog dialog(owner);
  SetUp(dialog, options, lastName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

void FileDialog::SetUp(QFileDialog& dialog, const FileDialogOptions& options, const QString& lastName) {
  // Qt's own dialog everywhere, so it behaves the same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An open dialog takes any name; a name that does not exist then fails when
  // the file is opened, with the same message as any other missing file.
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's option is the negative one, hence the inversion.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
  // "description|pattern" becomes Qt's "description (pattern)", shown by its
  // description alone.
  QStringList filters;
  for (const QString& filter : QStringList{options.filter} + options.moreFilters) {
    const qsizetype bar = filter.indexOf('|');
    // "Text (*.txt)|*.txt" has its bar at 12 and becomes "Text (*.txt) (*.txt)"; Qt reads the
    // patterns from the last brackets. An entry without a bar, such as an empty filter, is
    // dropped.
    if (bar >= 0) filters << filter.left(bar) + " (" + filter.mid(bar + 1) + ")";
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  }
  if (!options.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(options.defaultSuffix);
  // Left out when nothing was chosen before, so Qt's own starting state stands.
  if (!lastName.isEmpty()) dialog.selectFile(lastName);
}
