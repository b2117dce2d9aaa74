#include "ui/app/forms.h"

#include <QApplication>

#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/look.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm5* Form5 = nullptr;

void CreateForms() {
  // The application title. A display name is not set: on X11 Qt would add it
  // to every window caption.
  QApplication::setApplicationName("Tunevault");
  QApplication::setDesktopFileName("tunevault");
  QApplication::setWindowIcon(ProgramIcon());
  // The main window may be hidden while the extra-options window is open, and
  // closing that one must not end the program; only closing Form1 does.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFontSubstitutes();

  Form1 = new TForm1;
  Form2 = new TForm2;
  Form3 = new TForm3;
  Form5 = new TForm5;
  QObject::connect(Form5, &TForm5::closedToMainWindow, Form1, &QWidget::show);
}

void DestroyForms() {
  delete Form5;
  delete Form3;
  delete Form2;
  delete Form1;
  Form5 = nullptr;
  Form3 = nullptr;
  Form2 = nullptr;
  Form1 = nullptr;
}

void OpenGivenLists(const std::vector<std::string>& lists) {
  std::vector<std::string> own, friends;
  if (!lists.empty()) own.push_back(lists[0]);
  if (lists.size() > 1) friends.push_back(lists[1]);
  OpenGivenSides(own, friends);
}

void OpenGivenSides(const std::vector<std::string>& own, const std::vector<std::string>& friends) {
  Form1->CompareButtonClick();
  if (!own.empty()) Form3->OpenOwnLists(own);
  if (!friends.empty()) Form3->OpenFriendLists(friends);
}
