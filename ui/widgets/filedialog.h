// FileDialog: one of the program's open or save dialogs.
//
// Each dialog keeps its own settings (filter, default extension, whether it
// saves and asks before replacing a file) and offers the name last chosen in
// it the next time it is shown. Execute() returns the chosen path, or nothing
// when the user cancels; a cancelled dialog keeps its last name.
//
// The asking itself goes through FileDialog::Ask(), which shows Qt's own
// file dialog. Tests replace it to answer without driving a real window.
//
// An open dialog may also let the user choose several files at once
// (ExecuteSeveral), asking through FileDialog::AskSeveral(): Qt's dialog in
// its several-files mode, or, where a test replaced Ask(), that one answer.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

struct FileDialogOptions {
  QString name;           // a name for tests and logs, such as "SAVE1"
  QString filter;         // "description|pattern", as "Text (*.txt)|*.txt"
  QString defaultSuffix;  // appended when the typed name has no extension
  bool save = false;
  bool confirmOverwrite = false;
  QStringList moreFilters = {};  // offered after `filter`, in the same form
};

class FileDialog {
 public:
  using Asker = std::function<std::optional<QString>(QWidget* owner, const FileDialogOptions& options,
                                                     const QString& lastName)>;

  FileDialog(QWidget* owner, FileDialogOptions options);

  std::optional<QString> Execute();
  // One or more files to open, or nothing when the user cancels. The name
  // offered the next time is the first chosen.
  std::optional<QStringList> ExecuteSeveral();

  const FileDialogOptions& options() const { return options_; }
  const QString& lastName() const { return lastName_; }
  // Takes `name` as the name last chosen, for a file the user gave another
  // way (a drop, the command line).
  void Remember(const QString& name) { lastName_ = name; }

  // The function every dialog asks through. Assign to replace it.
  static Asker& Ask();
  using SeveralAsker = std::function<std::optional<QStringList>(QWidget* owner, const FileDialogOptions& options,
                                                                const QString& lastName)>;
  static SeveralAsker& AskSeveral();
  // Qt's own file dialog, modal for the whole program.
  static std::optional<QString> AskWithQtDialog(QWidget* owner, const FileDialogOptions& options,
                                                const QString& lastName);

 private:
  // Qt's dialog set up as `options` say, offering `lastName`.
  static void SetUp(QFileDialog& dialog, const FileDialogOptions& options, const QString& lastName);

  QWidget* owner_;
  FileDialogOptions options_;
  QString lastName_;
};
