#include "ui/widgets/messages.h"

#include <QApplication>
#include <QMessageBox>

#include "base/ioerror.h"
#include "base/shownmessage.h"
#include "ui/widgets/textbytes.h"

// A message quotes what it could not read, and the last line of a file that
// is no list can be megabytes long or hold control bytes; it is shown cut
// and escaped, as on the command line.
void ShowError(QWidget* owner, const std::string& message) {
  ShowErrorHook()(owner, tunevault::ShownMessage(message));
}

void ShowError(QWidget* owner, const std::string& file, const std::string& message) {
  ShowErrorHook()(owner, tunevault::ShownMessage(file) + "\n" + tunevault::ShownMessage(message));
}

void ShowFileError(QWidget* owner, const std::string& file, const tunevault::Status& status) {
  std::string message = tunevault::ShownMessage(status.message);
  if (const std::string cause = tunevault::IoErrorCause(status.error); !cause.empty()) message += "\n" + cause;
  ShowErrorHook()(owner, tunevault::ShownMessage(file) + "\n" + message);
}

ErrorReporter& ShowErrorHook() {
  static ErrorReporter reporter = &ShowErrorInMessageBox;
  return reporter;
}

void ShowErrorInMessageBox(QWidget* owner, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), ShownText(message),
                  QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
