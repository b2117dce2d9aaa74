#include "app/messages.h"

#include <QApplication>
#include <QMessageBox>

#include "app/text.h"

void ShowError(QWidget* owner, const std::string& message) { ShowErrorHook()(owner, message); }

ErrorReporter& ShowErrorHook() {
  static ErrorReporter reporter = &ShowErrorInMessageBox;
  return reporter;
}

void ShowErrorInMessageBox(QWidget* owner, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), ShownText(message), QMessageBox::Ok,
                  owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
