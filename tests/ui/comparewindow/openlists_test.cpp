// Lists that come into the compare window without its open dialogs: given on
// the command line, or dropped on a grid. Each opens as if chosen in that
// side's dialog: the same rows, the same messages, nothing changed when it
// cannot be read.
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <string>
#include <vector>

#include "listfile/songlist.h"
#include "tests/filebytes.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

namespace {

using Entries = std::vector<tunevault::SongEntry>;

// One flag picks the side, and each method looks the form up again when called, so a Side holds no
// pointer and can be copied into test data rows.
struct Side {
  bool own;
  SongGrid* grid() const { return own ? form3::StringGrid1() : form3::StringGrid2(); }
  // The name the side's open dialog offers.
  QString offered() const { return form3::DialogOf(own ? form3::Button1() : form3::Button2()).lastName; }
  // Counts row 0 as well: an empty side reads 1, and a side with two songs reads 3.
  int32_t count() const { return own ? Form3->OwnSide().count : Form3->FriendSide().count; }
  int32_t width() const { return own ? Form3->OwnSide().width : Form3->FriendSide().width; }
  void OpenWithDialog() const { own ? form3::Button1()->click() : form3::Button2()->click(); }
  void OpenGiven(const std::string& path) const { own ? Form3->OpenOwnList(path) : Form3->OpenFriendList(path); }
  // Starts at row 1, since row 0 holds no song, and stops below count(), so an empty side gives an
  // empty list.
  Entries Rows() const {
    Entries rows;
    for (int row = 1; row < count(); ++row)
      rows.push_back({grid()->table().Cell(0, row), grid()->table().Cell(1, row)});
    return rows;
  }
  // Everything the side shows and keeps.
  QString State() const {
    // Row 0 is included here, unlike in Rows(), and count and width are added, so a change that
    // leaves the visible cells alone still makes two states differ.
    QStringList cells;
    // The grid's table holds nothing past its rows.
    const tunevault::CellTexts& table = grid()->table();
    for (int row = 0; row < table.RowCount(); ++row)
      cells << QString::fromStdString(std::string(table.Cell(0, row)) + "|" + std::string(table.Cell(1, row)));
    return cells.join(";") + QString(" rows %1 count %2 width %3").arg(table.RowCount()).arg(count()).arg(width());
  }
};

// The blank after each artist is part of the expected cell, because rows are compared exactly.
const Entries kOwnSongs{{"Abba ", "SOS"}, {"Beatles ", "Help"}};
const Entries kFriendSongs{{"Doors ", "Riders on the Storm"}, {"Yes ", "Owner"}, {"Zappa ", "Peaches"}};

// Sends a drag of `mime` over `target` and drops it there, offering `actions`.
// Returns whether the drag was taken and, when it was, with which action.
std::pair<bool, Qt::DropAction> Drop(QWidget* target, const QMimeData& mime, Qt::DropActions actions) {
  const QPoint at(10, 5);
  QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A refused enter ends the drag here, so the target gets no move or drop event.
  if (!enter.isAccepted()) return {false, Qt::IgnoreAction};
  QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return {drop.isAccepted(), drop.dropAction()};
}

// Percent-encodes the raw bytes of the path, so a name that is not UTF-8 survives: byte F6 becomes
// %F6. The slashes are left alone to keep the folders apart. The caller owns the result and must
// keep it until the events are sent.
QMimeData* FileMime(const QByteArray& path) {
  auto* mime = new QMimeData;
  mime->setUrls({QUrl("file://" + QString::fromLatin1(path.toPercentEncoding("/")))});
  return mime;
}

}  // namespace

// Lets QTest store a Side in a data column and QFETCH read it back; it has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Side)

class OpenListsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QStringList errors_;
  QString answer_;  // what the open dialogs answer

  std::string Path(const char* name) const { return QFile::encodeName(dir_.filePath(name)).toStdString(); }

  // Entry i goes to row i + 1, leaving row 0 free, which matches how Rows() reads a side back.
  std::string WriteList(const char* name, const Entries& entries) {
    tunevault::SongTable table(2);
    for (size_t i = 0; i < entries.size(); ++i) {
      table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
      table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
    }
    const std::string path = Path(name);
    const tunevault::Status status =
        tunevault::WriteCompareList(path, table, static_cast<int>(entries.size()), 8);
    // QVERIFY returns without a value and cannot be used in a function that returns one, so a
    // failed write only warns and shows up in the checks of the calling test.
    if (!status.ok()) qWarning("cannot write %s: %s", name, status.message.c_str());
    return path;
  }

  // What the side's own dialog reports for `path`, on a side left as it was.
  QStringList DialogErrors(const Side& side, const std::string& path) {
    const QString before = side.State();
    answer_ = QFile::decodeName(QByteArray::fromStdString(path));
    errors_.clear();
    side.OpenWithDialog();
    // The messages are copied and then cleared, so the caller's next check of errors_ sees only
    // what its own step reports.
    const QStringList errors = errors_;
    errors_.clear();
    if (side.State() != before) qWarning("the dialog's open changed the side");
    return errors;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateForms();
    Form1->show();
    // Stands in for the modal dialog, which would block the run. It reads answer_ at the time of
    // the call, so a test sets the answer just before it clicks.
    FileDialog::Ask() = [this](QWidget*, const FileDialogOptions&, const QString&) -> std::optional<QString> {
      return answer_;
    };
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_ << QString::fromStdString(message); };
  }
  void cleanupTestCase() { DestroyForms(); }
  // Runs before each test and each data row. Tests rely on both sides starting with a count of 1
  // and on the window being hidden, so that finding it visible proves the call showed it. Errors
  // are cleared last, which also drops any from the clicks.
  void init() {
    form3::Button4()->click();
    form3::Button5()->click();
    Form3->hide();
    errors_.clear();
  }

  void oneListOpensAsTheOwnList() {
    const std::string own = WriteList("own.txt", kOwnSongs);
    OpenGivenLists({own});
    QVERIFY(Form3->isVisible());
    QVERIFY(Form1->isVisible());
    QCOMPARE(errors_, QStringList());
    QCOMPARE(Side{true}.Rows(), kOwnSongs);
    // The list was written with 8, the length of "Beatles " with its blank, and the side keeps one
    // less.
    QCOMPARE(Form3->OwnSide().width, 7);
    QCOMPARE(Form3->FriendSide().count, 1);
    QCOMPARE(form3::DialogOf(form3::Button1()).lastName, QFile::decodeName(QByteArray::fromStdString(own)));
  }

  void twoListsOpenOnBothSides() {
    OpenGivenLists({WriteList("own.txt", kOwnSongs), WriteList("friend.txt", kFriendSongs)});
    QVERIFY(Form3->isVisible());
    QCOMPARE(errors_, QStringList());
    QCOMPARE(Side{true}.Rows(), kOwnSongs);
    QCOMPARE(Side{false}.Rows(), kFriendSongs);
    QCOMPARE(form3::DialogOf(form3::Button2()).lastName, dir_.filePath("friend.txt"));
  }

  void noListShowsNothingMore() {
    OpenGivenLists({});
    QVERIFY(Form3->isVisible());
    QCOMPARE(Form3->OwnSide().count, 1);
  }

  // A relative name is taken from the folder the program started in; the
  // dialog offers it with its whole path.
  void relativeNames() {
    WriteList("rel.txt", kFriendSongs);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    Form3->OpenFriendList("rel.txt");
    // Restored before the checks, because a failing QCOMPARE leaves the function at once and later
    // tests would run in the temporary folder.
    QDir::setCurrent(cwd);
    QCOMPARE(errors_, QStringList());
    QCOMPARE(Side{false}.Rows(), kFriendSongs);
    QCOMPARE(form3::DialogOf(form3::Button2()).lastName, dir_.filePath("rel.txt"));
  }

  // A name that is not UTF-8 is opened by its bytes.
  void namesKeepTheirBytes() {
    // A lone F6 byte is not valid UTF-8, so the path is built from bytes and never passes through
    // a QString.
    const std::string path = QFile::encodeName(dir_.path()).toStdString() + "/Bj\xf6rk.txt";
    // One song line, so the count below is 2, with the width on the eighth line.
    WriteWholeFile(path, "Bjork     Joga\r\n\r\n\r\n** List created by Tunevault **\r\nx\r\nx\r\nx\r\n**0\r\n");
    Form3->OpenOwnList(path);
    std::remove(path.c_str());  // QTemporaryDir cannot name it
    QCOMPARE(errors_, QStringList());
    QCOMPARE(Form3->OwnSide().count, 2);
  }

  // The messages are the dialog's, and the side stays as it was.
  void failuresAreTheDialogs_data() {
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("file");
    for (Side side : {Side{true}, Side{false}}) {
      const char* name = side.own ? "own" : "friend";
      QTest::addRow("%s, missing", name) << side << "missing.txt";
      QTest::addRow("%s, a folder", name) << side << "folder";
      QTest::addRow("%s, no width line", name) << side << "bad.txt";
    }
  }
  void failuresAreTheDialogs() {
    QFETCH(Side, side);
    QFETCH(QString, file);
    QDir(dir_.path()).mkpath("folder");
    // Laid out like a readable list, but the eighth line has a word where the width number
    // belongs.
    WriteWholeFile(Path("bad.txt"), "Abba     SOS\r\n\r\n\r\nx\r\nx\r\nx\r\nx\r\n**eight\r\n");
    // The side starts with three songs, so a failed open that emptied it would show in State().
    side.OpenGiven(WriteList("before.txt", kFriendSongs));
    const QString before = side.State();
    const std::string path = Path(file.toUtf8().constData());
    const QStringList expected = DialogErrors(side, path);
    // Without this, two empty message lists would compare equal and the test would pass with
    // nothing reported.
    QCOMPARE(expected.size(), 1);
    side.OpenGiven(path);
    QCOMPARE(errors_, expected);
    QCOMPARE(side.State(), before);
  }

  // A dropped list opens on the grid it was dropped on, its cells or its
  // header, and only ever as a copy.
  void dropsOpenOnTheirSide_data() {
    QTest::addColumn<Side>("side");
    QTest::addColumn<bool>("onHeader");
    for (Side side : {Side{true}, Side{false}})
      for (bool onHeader : {false, true})
        QTest::addRow("%s, %s", side.own ? "own" : "friend", onHeader ? "header" : "cells") << side << onHeader;
  }
  void dropsOpenOnTheirSide() {
    QFETCH(Side, side);
    QFETCH(bool, onHeader);
    Form3->show();
    // Qt delivers drag events for a scrolling view to its viewport, so both the cells and the
    // header are reached through theirs.
    QWidget* target = onHeader ? side.grid()->horizontalHeader()->viewport() : side.grid()->viewport();
    const std::unique_ptr<QMimeData> mime(FileMime(QByteArray::fromStdString(WriteList("drop.txt", kFriendSongs))));
    QSignalSpy dropped(side.grid(), &SongGrid::listDropped);
    // Both actions are offered, so a copy as the result shows that the grid chose it; a move could
    // lead the source to delete the file.
    const auto [taken, action] = Drop(target, *mime, Qt::CopyAction | Qt::MoveAction);
    QVERIFY(taken);
    QCOMPARE(action, Qt::CopyAction);
    QCOMPARE(side.Rows(), Entries());  // opened once the drop has ended
    // Runs the event loop until the signal arrives, which is when the postponed open takes place.
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(side.Rows(), kFriendSongs);
    QCOMPARE(Side{!side.own}.count(), 1);  // the other side is untouched
    QCOMPARE(side.offered(), dir_.filePath("drop.txt"));
    QCOMPARE(errors_, QStringList());
  }

  void aFailedDropChangesNothing() {
    Form3->OpenOwnList(WriteList("kept.txt", kOwnSongs));
    const QString before = Side{true}.State();
    const QStringList expected = DialogErrors(Side{true}, Path("gone.txt"));
    const std::unique_ptr<QMimeData> mime(FileMime(QByteArray::fromStdString(Path("gone.txt"))));
    // The drop is taken although the file does not exist; the failure is reported only when the
    // list is opened.
    QVERIFY(Drop(form3::StringGrid1()->viewport(), *mime, Qt::CopyAction).first);
    QTRY_COMPARE(errors_, expected);
    QCOMPARE(Side{true}.State(), before);
  }

  void dropsThatAreRefused_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<int>("actions");
    // A readable list, so the refusals come from the action or from the other address, not from
    // the file.
    const QUrl list = QUrl::fromLocalFile(QString::fromStdString(WriteList("refused.txt", kOwnSongs)));
    QTest::newRow("move only") << QList<QUrl>{list} << int(Qt::MoveAction);
    QTest::newRow("a file and a web page") << QList<QUrl>{list, QUrl("https://example.org/list.txt")}
                                           << int(Qt::CopyAction);
    QTest::newRow("a web page") << QList<QUrl>{QUrl("https://example.org/list.txt")} << int(Qt::CopyAction);
  }
  void dropsThatAreRefused() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(int, actions);
    QMimeData mime;
    mime.setUrls(urls);
    QSignalSpy dropped(form3::StringGrid1(), &SongGrid::listDropped);
    QVERIFY(!Drop(form3::StringGrid1()->viewport(), mime, Qt::DropActions(actions)).first);
    // An open is postponed until after the drop, so pending events must run before a count of zero
    // proves anything.
    QCoreApplication::processEvents();
    QCOMPARE(dropped.count(), 0);
    QCOMPARE(Form3->OwnSide().count, 1);
  }
};

// Creates the QApplication that the forms and widgets need before any test runs.
QTEST_MAIN(OpenListsTest)
#include "openlists_test.moc"
