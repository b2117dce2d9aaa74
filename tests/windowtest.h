// Set-up shared by the QtTest programs over the main window.
// ShowMainWindow creates the program's windows, shows the main window and
// waits until it is on screen; a test calls it once, in initTestCase, as
// QVERIFY(ShowMainWindow()), and DestroyForms() in cleanupTestCase.
// The windows' controls are their own: a test finds them by their names,
// as form1::searchButton(), form5::Edit1(), form3::Button3() and the like,
// the way a user finds them on screen, and reads the list the main window
// works on through Form1->List(), and what the compare window's sides hold
// through Form3->OwnSide() and Form3->FriendSide().
// FillMainTable shows the given rows in the main window, in the given order
// and unsorted, as if searches had found them (the size texts as sizes).
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <optional>
#include <cmath>
#include <string>
#include <vector>

#include "mainlist/mainlist.h"
#include "text/megabytetext.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/pairswindow.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/drivelist.h"
#include "ui/groupwindow/groupwindow.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/songgrid.h"

// False when the main window was not exposed in time.
inline bool ShowMainWindow() {
  CreateForms();
  Form1->show();
  return QTest::qWaitForWindowExposed(Form1);
}

// The control of `window` of that name; a test without it cannot go on.
template <class T>
T* ControlOf(const QWidget* window, const char* name) {
  T* control = window->findChild<T*>(QString::fromLatin1(name));
  if (control == nullptr) qFatal("%s has no control %s", window->metaObject()->className(), name);
  return control;
}

namespace form1 {

template <class T>
T* Control(const char* name) {
  return ControlOf<T>(Form1, name);
}

inline DriveList* drive1() { return Control<DriveList>("drive1"); }
inline FolderList* dir1() { return Control<FolderList>("dir1"); }
inline QCheckBox* CheckBox1() { return Control<QCheckBox>("CheckBox1"); }
inline QCheckBox* CheckBox2() { return Control<QCheckBox>("CheckBox2"); }
inline QPushButton* searchButton() { return Control<QPushButton>("searchButton"); }
inline QPushButton* ClearButton() { return Control<QPushButton>("ClearButton"); }
inline QPushButton* SaveButton() { return Control<QPushButton>("SaveButton"); }
inline QPushButton* CompareButton() { return Control<QPushButton>("CompareButton"); }
inline QPushButton* AboutButton() { return Control<QPushButton>("AboutButton"); }
inline QPushButton* ExitButton() { return Control<QPushButton>("ExitButton"); }
inline SongGrid* string1() { return Control<SongGrid>("string1"); }
inline QLabel* Label2() { return Control<QLabel>("Label2"); }
inline QLabel* Label3() { return Control<QLabel>("Label3"); }
inline QLabel* Label4() { return Control<QLabel>("Label4"); }
inline QLabel* Label5() { return Control<QLabel>("Label5"); }
inline QLabel* searchFolderLabel() { return Control<QLabel>("searchFolderLabel"); }
inline QMenu* PopupMenu1() { return Control<QMenu>("PopupMenu1"); }
inline QAction* Name1() { return Control<QAction>("Name1"); }
inline QAction* Size1() { return Control<QAction>("Size1"); }
inline QAction* Songname1() { return Control<QAction>("Songname1"); }
inline QAction* Inverstorder1() { return Control<QAction>("Inverstorder1"); }

// The list the main window shows.
inline const tunevault::MainList& List() { return Form1->List(); }

// Opens `folder` in the folder list, as a double click on it does, which
// makes it the current folder; a folder the list is on already stays so.
inline void OpenFolder(const std::string& folder) { dir1()->OpenFolder(folder); }

}  // namespace form1

namespace form2 {

inline QLabel* Label1() { return ControlOf<QLabel>(Form2, "Label1"); }
inline QLabel* Label2() { return ControlOf<QLabel>(Form2, "Label2"); }
inline QLabel* Label3() { return ControlOf<QLabel>(Form2, "Label3"); }
inline QLabel* Label4() { return ControlOf<QLabel>(Form2, "Label4"); }
inline QLineEdit* Edit1() { return ControlOf<QLineEdit>(Form2, "Edit1"); }
inline QPushButton* Button1() { return ControlOf<QPushButton>(Form2, "Button1"); }

}  // namespace form2

namespace form5 {

inline QLabel* Label1() { return ControlOf<QLabel>(Form5, "Label1"); }
inline QLabel* Label8() { return ControlOf<QLabel>(Form5, "Label8"); }
inline QLineEdit* Edit1() { return ControlOf<QLineEdit>(Form5, "Edit1"); }
inline QLineEdit* Edit2() { return ControlOf<QLineEdit>(Form5, "Edit2"); }
inline QPushButton* Button1() { return ControlOf<QPushButton>(Form5, "Button1"); }
inline QPushButton* Button2() { return ControlOf<QPushButton>(Form5, "Button2"); }
inline QCheckBox* NamesFromTagsBox() { return ControlOf<QCheckBox>(Form5, "NamesFromTagsBox"); }
inline QCheckBox* AllAudioFilesBox() { return ControlOf<QCheckBox>(Form5, "AllAudioFilesBox"); }

}  // namespace form5

namespace form3 {

template <class T>
T* Control(const char* name) {
  return ControlOf<T>(Form3, name);
}

inline QPushButton* Button1() { return Control<QPushButton>("Button1"); }
inline QPushButton* Button2() { return Control<QPushButton>("Button2"); }
inline QPushButton* Button3() { return Control<QPushButton>("Button3"); }
inline QPushButton* Button4() { return Control<QPushButton>("Button4"); }
inline QPushButton* Button5() { return Control<QPushButton>("Button5"); }
inline QPushButton* Button6() { return Control<QPushButton>("Button6"); }
inline QPushButton* Button7() { return Control<QPushButton>("Button7"); }
inline SongGrid* StringGrid1() { return Control<SongGrid>("StringGrid1"); }
inline SongGrid* StringGrid2() { return Control<SongGrid>("StringGrid2"); }
inline QCheckBox* LooseMatchBox() { return Control<QCheckBox>("LooseMatchBox"); }
inline QLabel* CountsLabel() { return Control<QLabel>("CountsLabel"); }
inline QPushButton* PairsButton() { return Control<QPushButton>("PairsButton"); }
inline QPushButton* BetterButton() { return Control<QPushButton>("BetterButton"); }
inline PairsWindow* PairsView() { return Control<PairsWindow>("PairsView"); }
inline PairsWindow* BetterView() { return Control<PairsWindow>("BetterView"); }
inline PairsWindow* DoublesView() { return Control<PairsWindow>("DoublesView"); }
inline GroupWindow* GroupView() { return Control<GroupWindow>("GroupView"); }

// What the file dialog that a press of `button` shows offers: its settings
// and the name it offers first. The dialog is cancelled, and the answers
// the test gave the dialogs before stay.
struct ShownDialog {
  FileDialogOptions options;
  QString lastName;
};
inline ShownDialog DialogOf(QPushButton* button) {
  ShownDialog shown;
  const FileDialog::Asker ask = FileDialog::Ask();
  const FileDialog::SeveralAsker askSeveral = FileDialog::AskSeveral();
  FileDialog::Ask() = [&shown](QWidget*, const FileDialogOptions& options, const QString& lastName) {
    shown = {options, lastName};
    return std::optional<QString>();
  };
  FileDialog::AskSeveral() = [&shown](QWidget*, const FileDialogOptions& options, const QString& lastName) {
    shown = {options, lastName};
    return std::optional<QStringList>();
  };
  button->click();
  FileDialog::Ask() = ask;
  FileDialog::AskSeveral() = askSeveral;
  return shown;
}

}  // namespace form3

// The grid and the summary of a view over a window (ui/comparewindow/pairswindow.h).
inline SongGrid* GridOf(const PairsWindow* view) { return ControlOf<SongGrid>(view, "grid"); }
inline QLabel* SummaryOf(const PairsWindow* view) { return ControlOf<QLabel>(view, "summaryLabel"); }
// The grid of the Group window.
inline SongGrid* GridOf(const GroupWindow* view) { return ControlOf<SongGrid>(view, "groupGrid"); }

// One row of the main table: its artist, song and size texts.
using MainRow = std::array<std::string, 3>;

// The size in bytes whose size text is `text` ("3.45 Mb").
inline int64_t BytesOfSizeText(const std::string& text) {
  const auto bytes = static_cast<int64_t>(std::llround(std::stod(text) * 1048576.0));
  if (tunevault::MegabyteText(bytes) != text) qFatal("%s is no size text", text.c_str());
  return bytes;
}

// With `artistWidth`, the list carries the artist width that a Save List of
// a list whose longest artist has that many characters leaves.
inline void FillMainTable(const std::vector<MainRow>& rows, int artistWidth = 0) {
  tunevault::MainList list;
  if (artistWidth > 0) {
    const QTemporaryDir dir;
    list.Add(std::string(static_cast<size_t>(artistWidth), 'W'), " Wide", 1);
    if (!list.Save(dir.filePath("width.txt").toStdString(), "").ok())
      qFatal("cannot save in %s", qPrintable(dir.path()));
    list.Clear();
  }
  list.SetCurrentFolder(Form1->List().CurrentFolder());
  for (const MainRow& row : rows) list.Add(row[0], row[1], BytesOfSizeText(row[2]));
  Form1->ShowList(std::move(list));
}
