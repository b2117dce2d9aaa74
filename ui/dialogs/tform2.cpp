#include "ui/dialogs/tform2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "ui/widgets/keptsettings.h"
#include "ui/widgets/look.h"

namespace {

QLabel* MakeLine(QWidget* parent, const QString& text, int y) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(0, y, 321, 16);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  label->setFont(BookmanFont(13));
  PaintWhiteOnNavy(label);
  return label;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  // A title bar without buttons or system menu: OK is the way to put it away.
  SetUpFixedWindow(this, "About: Tunevault", {323, 167}, {250, 210}, TitleButtons::None);
  setWindowIcon(ProgramIcon());
  PaintNavy(this);
  setFont(BookmanFont(11));

  Label1 = MakeLine(this, "Tunevault v2.05: written by", 8);
  Label2 = MakeLine(this, QStringLiteral(TUNEVAULT_AUTHOR), 32);
  Label3 = MakeLine(this, QStringLiteral(TUNEVAULT_CONTACT), 56);
  Label4 = MakeLine(this, "Get new versions from", 80);

  // The download address reads as one more line of the window, but can be
  // selected and copied.
  Edit1 = new QLineEdit(QStringLiteral(TUNEVAULT_DOWNLOAD_URL), this);
  Edit1->setGeometry(0, 113, 321, 15);
  Edit1->setReadOnly(true);
  Edit1->setFrame(false);
  Edit1->setAlignment(Qt::AlignLeft);
  Edit1->setFont(BookmanFont(13));
  Edit1->setTextMargins(0, 0, 0, 0);
  QPalette palette = Edit1->palette();
  palette.setColor(QPalette::Base, kNavy);
  palette.setColor(QPalette::Text, Qt::white);
  Edit1->setPalette(palette);
  Edit1->setCursorPosition(0);

  Button1 = MakeButton(this, "OK", {120, 136, 89, 25}, BookmanFont(13));
  SetTabOrder({Edit1, Button1});
  const std::pair<QObject*, const char*> names[] = {{Label1, "Label1"}, {Label2, "Label2"}, {Label3, "Label3"},
                                                    {Label4, "Label4"}, {Edit1, "Edit1"},   {Button1, "Button1"}};
  for (const auto& [control, name] : names) control->setObjectName(name);

  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  KeepWindowPlace(this, "about");
}

void TForm2::Button1Click() { hide(); }

void TForm2::keyPressEvent(QKeyEvent* event) {
  // The title bar has no close box: Escape is the keyboard's way to put the
  // window away.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Button1->click();
    return;
  }
  QWidget::keyPressEvent(event);
}
