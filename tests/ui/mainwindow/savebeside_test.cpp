// Save List of a big table, written beside the window: the window is held
// meanwhile as during a search and nothing pressed runs or waits to run; the
// bytes are those a save within the click writes; a failure shows the same
// message once the window is back; a cancel changes nothing; and Exit waits
// for the list to be written. Saves are held inside their first write by a
// write call that waits at a gate the test opens.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/atomicfile.h"
#include "listfile/songlist.h"
#include "tests/filebytes.h"
#include "tests/scan/gate.h"
#include "tests/scan/tablecells.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/drivelist.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

using tunevault::AtomicFileCalls;

namespace {

// Rows as a search leaves them, with texts of every kind a save pads:
// multi-byte characters, bytes that are no UTF-8, empty songs, long artists.
std::vector<MainRow> SomeRows(int count) {
  std::vector<MainRow> rows;
  for (int row = 0; row < count; ++row) {
    std::string artist = "Artist " + std::to_string(row % 37) + " ";
    if (row % 11 == 0) artist = "Bj\xC3\xB6rk ";
    if (row % 13 == 0) artist = "Caf\xE9 ";  // Latin-1, not UTF-8
    if (row % 97 == 0) artist += std::string(static_cast<size_t>(row % 40), 'x');
    std::string song = row % 17 == 0 ? "" : " Song " + std::to_string(row);
    rows.push_back({artist, song, std::to_string(row % 9) + ".00 Mb"});
  }
  return rows;
}

// The controls a save beside the window disables, and those it leaves.
std::vector<QWidget*> HeldControls() {
  return {form1::searchButton(), form1::ClearButton(), form1::SaveButton(), form1::CompareButton(),
          form1::drive1(),       form1::dir1(),        form1::CheckBox1(),  form1::CheckBox2()};
}

}  // namespace

class SaveBesideTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::vector<std::string> errors_;
  // Whether Save List was back (enabled) when each message was shown.
  std::vector<bool> backAtError_;
  int asked_ = 0;
  std::shared_ptr<Gate> gate_;

  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // The save dialog answers with `name` in the test folder, or cancels.
  void Answer(std::optional<std::string> name) {
    FileDialog::Ask() = [this, name](QWidget*, const FileDialogOptions&, const QString&) -> std::optional<QString> {
      ++asked_;
      if (!name) return std::nullopt;
      return QString::fromStdString(Path(*name));
    };
  }

  // Every write of a list waits at a fresh gate until the test opens it,
  // and then writes, or fails as on a full disk.
  void HoldWrites(bool diskFull = false) {
    gate_ = std::make_shared<Gate>();
    AtomicFileCalls::Current().write = [gate = gate_, diskFull](int fd, const void* data, size_t size) -> ssize_t {
      gate->Wait();
      if (!diskFull) return ::write(fd, data, size);
      errno = ENOSPC;
      return -1;
    };
  }

  // Presses Save List answered with `name` and waits until the save is held
  // in its first write.
  void StartHeld(const std::string& name, bool diskFull = false) {
    HoldWrites(diskFull);
    Answer(name);
    QTest::mouseClick(form1::SaveButton(), Qt::LeftButton);
    QVERIFY(Form1->Saving());
    QVERIFY(gate_->WaitReached());
  }

  // Rows for ending the program by Exit and by the close box.
  static void ExitOrCloseRows() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
  }
  // Ends the program as a row says, once the event loop runs.
  static void ExitOrCloseSoon(bool closeBox) {
    if (closeBox)
      QTimer::singleShot(0, Form1, &QWidget::close);
    else
      QTimer::singleShot(0, form1::ExitButton(), &QPushButton::click);
  }

  static std::string Expected(std::string_view tag) {
    int width = 0;
    return tunevault::SongListText(Form1->List().Table(), Form1->List().SongCount(), tag, width);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(ShowMainWindow());
    ShowErrorHook() = [this](QWidget*, const std::string& message) {
      errors_.push_back(message);
      backAtError_.push_back(form1::SaveButton()->isEnabled());
    };
  }
  void cleanupTestCase() {
    if (gate_) gate_->Open();
    AtomicFileCalls::Current().RestoreDefaults();
    DestroyForms();
  }
  void init() {
    errors_.clear();
    backAtError_.clear();
    asked_ = 0;
    Form5->FormCreate();
    FillMainTable(SomeRows(300), 3);
    Form1->saveBesideRows = 1;
  }
  void cleanup() {
    if (gate_) gate_->Open();
    QTRY_VERIFY(!Form1->Saving());
    gate_ = nullptr;
    AtomicFileCalls::Current().RestoreDefaults();
  }

  void holdsTheWindowUntilTheListIsWritten() {
    const std::vector<std::string> cells = TableCells(Form1->List().Table());
    QSignalSpy finished(Form1, &TForm1::saveFinished);
    StartHeld("held.txt");
    QCOMPARE(asked_, 1);
    for (QWidget* control : HeldControls()) QVERIFY(!control->isEnabled());
    QVERIFY(!form1::PopupMenu1()->isEnabled());
    QVERIFY(form1::AboutButton()->isEnabled());
    QVERIFY(form1::ExitButton()->isEnabled());
    QCOMPARE(form1::searchButton()->text(), QString("Search"));

    // Nothing pressed meanwhile runs, now or later.
    for (QWidget* control : HeldControls()) QTest::mouseClick(control, Qt::LeftButton);
    Form1->searchButtonClick();
    Form1->ClearButtonClick();
    Form1->SaveButtonClick();
    QWidget* header = form1::string1()->horizontalHeader()->viewport();
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(40, 5));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(40, 5));
    QTest::qWait(50);
    QVERIFY(!form1::PopupMenu1()->isVisible());
    QVERIFY(!Form1->Searching());
    QCOMPARE(asked_, 1);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(Form1->List().ArtistWidth(), 3);  // the width comes with the list
    QVERIFY(!QFile::exists(QString::fromStdString(Path("held.txt"))));

    gate_->Open();
    QVERIFY(finished.wait(30000));
    for (QWidget* control : HeldControls()) QVERIFY(control->isEnabled());
    QVERIFY(form1::PopupMenu1()->isEnabled());
    QCOMPARE(ReadWholeFile(Path("held.txt")), Expected(""));
    QVERIFY(Form1->List().ArtistWidth() > 3);
    QTest::qWait(50);
    QCOMPARE(asked_, 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!Form1->Searching());
    QCOMPARE(TableCells(Form1->List().Table()), cells);
    QVERIFY(errors_.empty());
  }

  // The same table and tag give the same bytes and width whether the list
  // is written within the click or beside the window.
  void writesTheBytesOfASaveInTheClick_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("tag");
    QTest::newRow("empty table") << 0 << "false" << "";
    QTest::newRow("no tag") << 3000 << "false" << "Cd1";
    QTest::newRow("tag") << 3000 << "true" << "Cd1";
    QTest::newRow("blank tag") << 50 << "true" << "  ";
  }
  void writesTheBytesOfASaveInTheClick() {
    QFETCH(int, rows);
    QFETCH(QString, flag);
    QFETCH(QString, tag);
    FillMainTable(SomeRows(rows));
    form5::Edit1()->setText(tag);
    form5::Edit2()->setText(flag);

    Form1->saveBesideRows = 1000000;
    QSignalSpy finished(Form1, &TForm1::saveFinished);
    Answer("in-click.txt");
    Form1->SaveButtonClick();
    QVERIFY(!Form1->Saving());
    QCOMPARE(finished.count(), 1);
    const int widthInClick = Form1->List().ArtistWidth();

    Form1->saveBesideRows = 0;
    FillMainTable(SomeRows(rows), 3);  // the same rows, under another width
    Answer("beside.txt");
    Form1->SaveButtonClick();
    QVERIFY(Form1->Saving());
    QVERIFY(finished.wait(30000));
    QCOMPARE(Form1->List().ArtistWidth(), widthInClick);
    const std::string beside = ReadWholeFile(Path("beside.txt"));
    QCOMPARE(beside, ReadWholeFile(Path("in-click.txt")));
    QCOMPARE(beside, Expected(Form5->TagInForce()));
    QVERIFY(errors_.empty());
  }

  // The message names the file, and a disk mounted read-only says so
  // under the designed text.
  void aFailureShowsItsMessageOnceTheWindowIsBack_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("writeError");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << "missing-folder/list.txt" << 0 << "File not found";
    QTest::newRow("disk full") << "full.txt" << ENOSPC << "Disk full";
    QTest::newRow("read-only disk") << "full.txt" << EROFS << "File access denied\nThe disk is read-only.";
  }
  void aFailureShowsItsMessageOnceTheWindowIsBack() {
    QFETCH(QString, name);
    QFETCH(int, writeError);
    QFETCH(QString, message);
    WriteWholeFile(Path("full.txt"), "the previous list\r\n");
    const QStringList filesBefore = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (writeError != 0) {
      AtomicFileCalls::Current().write = [writeError](int, const void*, size_t) -> ssize_t {
        errno = writeError;
        return -1;
      };
    }
    QSignalSpy finished(Form1, &TForm1::saveFinished);
    Answer(name.toStdString());
    Form1->SaveButtonClick();
    QVERIFY(Form1->Saving());
    QVERIFY(finished.wait(30000));
    QCOMPARE(errors_, std::vector<std::string>{Path(name.toStdString()) + "\n" + message.toStdString()});
    QCOMPARE(backAtError_, std::vector<bool>{true});
    QCOMPARE(Form1->List().ArtistWidth(), 3);
    for (QWidget* control : HeldControls()) QVERIFY(control->isEnabled());
    QCOMPARE(ReadWholeFile(Path("full.txt")), std::string("the previous list\r\n"));
    QVERIFY(!QDir(dir_.filePath("missing-folder")).exists());
    // No temporary file is left beside the list.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), filesBefore);
  }

  void aCancelledDialogChangesNothing() {
    WriteWholeFile(Path("kept.txt"), "the previous list\r\n");
    QSignalSpy finished(Form1, &TForm1::saveFinished);
    Answer(std::nullopt);
    Form1->SaveButtonClick();
    QCOMPARE(asked_, 1);
    QVERIFY(!Form1->Saving());
    for (QWidget* control : HeldControls()) QVERIFY(control->isEnabled());
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(Form1->List().ArtistWidth(), 3);
    QCOMPARE(ReadWholeFile(Path("kept.txt")), std::string("the previous list\r\n"));
    QVERIFY(errors_.empty());
  }

  // Exit, or the close box, during a save that then fails: the failure is
  // shown and the window stays open with its list, for the user to save it
  // elsewhere; the program does not end.
  void exitDuringASaveThatFailsKeepsTheWindow_data() { ExitOrCloseRows(); }
  void exitDuringASaveThatFailsKeepsTheWindow() {
    QFETCH(bool, closeBox);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    const int songs = Form1->List().SongCount();
    WriteWholeFile(Path("full.txt"), "the previous list\r\n");
    StartHeld("full.txt", true);
    ExitOrCloseSoon(closeBox);
    QTimer::singleShot(100, [this] { gate_->Open(); });
    // The loop goes on after the message: ended here with 42, not by the
    // window with 0.
    QTimer stillRunning, end;
    end.setSingleShot(true);
    connect(&end, &QTimer::timeout, [] { QApplication::exit(42); });
    connect(&stillRunning, &QTimer::timeout, [&] {
      if (errors_.empty() || Form1->Saving()) return;
      stillRunning.stop();
      end.start(300);
    });
    stillRunning.start(20);
    QTimer hang;
    hang.setSingleShot(true);
    connect(&hang, &QTimer::timeout, [] { QApplication::exit(99); });
    hang.start(10000);
    const int ended = QApplication::exec();
    QCOMPARE(ended, 42);
    QCOMPARE(errors_, std::vector<std::string>{Path("full.txt") + "\nDisk full"});
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->List().SongCount(), songs);
    for (QWidget* control : HeldControls()) QVERIFY(control->isEnabled());
    QCOMPARE(ReadWholeFile(Path("full.txt")), std::string("the previous list\r\n"));
  }

  // Last: Exit, or the close box, during a save waits for the list, which
  // appears whole, and then ends the event loop with 0.
  void exitDuringASaveWaitsForTheList_data() { ExitOrCloseRows(); }
  void exitDuringASaveWaitsForTheList() {
    QFETCH(bool, closeBox);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    const std::string name = closeBox ? "closed.txt" : "exited.txt";
    StartHeld(name);
    const std::string expected = Expected("");
    ExitOrCloseSoon(closeBox);
    std::atomic<bool> opened{false};
    bool listAtOpening = true;
    QTimer::singleShot(300, [&] {
      listAtOpening = QFile::exists(QString::fromStdString(Path(name)));
      opened = true;
      gate_->Open();
    });
    QTimer hang;  // fails the test instead of hanging; gone with this row
    hang.setSingleShot(true);
    connect(&hang, &QTimer::timeout, [] { QApplication::exit(99); });
    hang.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(opened);
    QVERIFY(!listAtOpening);
    QVERIFY(!Form1->Saving());
    QCOMPARE(ReadWholeFile(Path(name)), expected);
  }
};

QTEST_MAIN(SaveBesideTest)
#include "savebeside_test.moc"
