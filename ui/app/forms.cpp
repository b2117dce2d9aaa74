#include "ui/app/forms.h"

#include <QApplication>
#include <QMenu>
#include <QShortcut>

#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/look.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm5* Form5 = nullptr;
CatalogueWindow* Catalogue1 = nullptr;

namespace {

// The Catalogue window is reached from the main window without a control
// of its own: by Ctrl+K, and from the folder list's context menu, whose
// folder is the one "Add" scans.
void ReachCatalogueFromMainWindow() {
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), Form1);
  QObject::connect(shortcut, &QShortcut::activated, Form1, &ShowCatalogueWindow);
  auto* folders = Form1->findChild<FolderList*>("dir1");
  Catalogue1->currentFolder = [folders] {
    if (!Form1->List().CurrentFolder().empty()) return Form1->List().CurrentFolder();
    return folders != nullptr ? folders->directory() : std::string();
  };
  if (folders == nullptr) return;
  folders->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(folders, &QWidget::customContextMenuRequested, folders, [folders](const QPoint& at) {
    QMenu menu(folders);
    QAction* catalogue = menu.addAction("Catalogue...\tCtrl+K");
    if (menu.exec(folders->mapToGlobal(at)) == catalogue) ShowCatalogueWindow();
  });
}

}  // namespace

void ShowCatalogueWindow() {
  Catalogue1->show();
  Catalogue1->raise();
  Catalogue1->activateWindow();
}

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
  Catalogue1 = new CatalogueWindow;
  ReachCatalogueFromMainWindow();
  QObject::connect(Form5, &TForm5::closedToMainWindow, Form1, &QWidget::show);
}

void DestroyForms() {
  delete Catalogue1;
  Catalogue1 = nullptr;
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
