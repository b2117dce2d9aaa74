#include "app/messages.h"

#include <QApplication>
#include <QMessageBox>

#include "app/text.h"

void ShowError(QWidget* owner, const std::string& message) { ShowErrorHook()(owner, message); }

ErrorReporter& ShowErrorHook() {
  static ErrorReporter reporter = &ShowErrorInMessageBox;
  return reporter;
}

// A message quotes what it could not read, and the last line of a file that
// is no list can be megabytes long; the box shows its beginning and end.
static QString Shortened(QString text) {
  constexpr qsizetype kShown = 120;
  if (text.size() > 2 * kShown + 1) text = text.left(kShown) + QChar(0x2026) + text.right(kShown);
  return text;
}

void ShowErrorInMessageBox(QWidget* owner, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), Shortened(ShownText(message)),
                  QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
