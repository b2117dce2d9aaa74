// The main window while a search runs beside it: Stop, the controls that
// are shut meanwhile, the counters that follow the search, the outcome, and
// Exit. Searches are held at their first folder by a progress hook that waits
// at a gate the test opens.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scan/search.h"
#include "table/rowfilter.h"
#include "table/sortsongs.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/gate.h"
#include "tests/scan/tablecells.h"
#include "tests/ui/mainwindow/windowsearch.h"
#include "tests/windowtest.h"
#include "text/megabytetext.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/drivelist.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"
#include "ui/widgets/songtablemodel.h"

namespace {

// What the user can see of the table and what the window keeps with it.
struct Shown {
  std::vector<std::string> cells;
  int32_t songCount;
  int64_t totalBytes;
  QString count;
  QString total;
  std::string currentFolder;
  int gridRows;
  bool operator==(const Shown&) const = default;
};

Shown Now() {
  return Shown{TableCells(Form1->List().Table()), Form1->List().SongCount(), Form1->List().TotalBytes(),
               form1::Label3()->text(), form1::Label4()->text(), Form1->List().CurrentFolder(),
               form1::string1()->model()->rowCount()};
}

// The order the sort menu's marks choose.
tunevault::ListOrder MenuOrder() {
  return {form1::Name1()->isChecked() ? 0 : form1::Songname1()->isChecked() ? 1 : 2,
          form1::Inverstorder1()->isChecked()};
}

// What the same search within the call, into `list`, a list as the window
// holds it, leaves with the sort by the menu's marks, and the window with
// it: the search as it ran before it ran beside the window.
Shown SearchedInOne(tunevault::MainList list, const std::string& folder, bool subdirs) {
  Shown shown = Now();
  tunevault::ListSearch how;
  how.subdirs = subdirs;
  how.order = MenuOrder();
  if (list.Search(folder, how) == tunevault::SearchResult::kFound) {
    shown.count = QString::number(list.SongCount());
    shown.total = QString::fromStdString(tunevault::MegabyteText(list.TotalBytes()));
  }
  shown.cells = TableCells(list.Table());
  shown.songCount = list.SongCount();
  shown.totalBytes = list.TotalBytes();
  shown.currentFolder = list.CurrentFolder();
  shown.gridRows = list.Table().RowCount() - 1;
  return shown;
}

}  // namespace

class SearchWindowTest : public QObject {
  Q_OBJECT

 private:
  // Presses Search on `folder` and waits until the search is held at the
  // first folder it has read.
  void StartHeld(const std::string& folder, bool subdirs) {
    gate_ = std::make_shared<Gate>();
    Form1->searchProgressHook = Gate::Hook(gate_);
    form1::OpenFolder(folder);
    form1::CheckBox1()->setChecked(subdirs);
    QTRY_VERIFY(!Form1->InStopGrace());  // a press just after a search ends is its Stop
    QTest::mouseClick(form1::searchButton(), Qt::LeftButton);
    QVERIFY(Form1->Searching());
    QVERIFY(gate_->WaitReached());
  }

  // The list as init() leaves it, sorted by the menu's marks since (other's
  // two rows tie on no key, so any way of sorting them gives this).
  tunevault::MainList AsInit() const {
    tunevault::MainList list;
    tunevault::ListSearch how;
    how.order = {0, false};
    list.Search(tree_.Path("other"), how);
    list.Sort(MenuOrder());
    return list;
  }

  FixtureTree tree_;
  std::shared_ptr<Gate> gate_;
  std::vector<std::shared_ptr<Gate>> heldAtExit_;
  int dialogs_ = 0;
  std::vector<std::string> errors_;

 private slots:
  void initTestCase() {
    QVERIFY(ShowMainWindow());
    FileDialog::Ask() = [this](QWidget*, const FileDialogOptions&, const QString&) -> std::optional<QString> {
      ++dialogs_;
      return std::nullopt;
    };
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_.push_back(message); };

    // music's one sub-folder is read first: a search held there has found
    // a's two files.
    tree_.File("music/a/Cora - Paper Moon.mp3", 5000000);
    tree_.File("music/a/abba - SOS.mp3", 131072);
    tree_.File("music/a/b/Blue - Salt.mp3", 3620864);
    tree_.File("music/a/b/Abba - Waterloo.MP3", 1048576);
    tree_.File("music/a/b/Intro.mp3", 5243);
    tree_.File("music/Zed - Last.mp3", 4718592);
    tree_.File("music/blue - Salt.mp3", 3620864);
    tree_.File("other/Mika - Summer.mp3", 7340032);
    tree_.File("other/Ottoline - Glass.mp3", 3145728);
    tree_.Folder("nothing/here");
    tree_.File("flacs/Abba - SOS.flac", 1000);
    tree_.File("deep/Abba/Abba - SOS.ogg", 1000);
    tree_.Folder("bare");
    tree_.File("mixed/Abba - SOS.wav", 1000);
    tree_.Folder("mixed/more");
  }
  void cleanupTestCase() {
    DestroyForms();  // with the searches Exit stopped still held at their gates
    for (const auto& gate : heldAtExit_) gate->Open();
  }
  void init() {
    Form1->searchProgressHook = nullptr;
    Form1->ClearButtonClick();
    Form1->Name1Click();
    form1::Inverstorder1()->setChecked(false);
    // Rows from an earlier search, which a search must keep.
    form1::OpenFolder(tree_.Path("other"));
    form1::CheckBox1()->setChecked(false);
    QVERIFY(SearchAndWait(Form1));
    dialogs_ = 0;
    errors_.clear();
  }
  void cleanup() {
    if (gate_) gate_->Open();
    if (Form1->Searching()) Form1->searchButtonClick();
    Form1->searchProgressHook = nullptr;
    Form2->hide();
    Form3->hide();
  }

  void aSearchThatFindsNothingSaysWhy_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("subdirs");
    QTest::addColumn<QString>("said");
    QTest::newRow("sub-folders") << "nothing" << false << "No MP3 files here, but sub-folders: tick Sub-dirs to search them.";
    QTest::newRow("other formats")
        << "flacs" << false << "No MP3 files here, but audio files of other formats: tick All audio files under Info to list them.";
    QTest::newRow("other formats below")
        << "deep" << true
        << "No MP3 files here or below, but audio files of other formats: tick All audio files under Info to list them.";
    QTest::newRow("both") << "mixed" << false
                          << "No MP3 files here, but sub-folders and audio files of other formats: tick Sub-dirs, or "
                             "All audio files under Info.";
    QTest::newRow("nothing to say") << "bare" << false << "";
  }
  void aSearchThatFindsNothingSaysWhy() {
    QFETCH(QString, folder);
    QFETCH(bool, subdirs);
    QFETCH(QString, said);
    QLabel* strip = form1::Control<QLabel>("searchFolderLabel");
    form1::OpenFolder(tree_.Path(folder.toStdString()));
    form1::CheckBox1()->setChecked(subdirs);
    QTRY_VERIFY(!Form1->InStopGrace());
    QVERIFY(SearchAndWait(Form1));
    if (said.isEmpty()) {
      QTest::qWait(200);
      QVERIFY(strip->isHidden());
      return;
    }
    // Said under the grid, whole in the tooltip, and gone with Clear list.
    QTRY_VERIFY(strip->isVisible());
    QCOMPARE(strip->toolTip(), said);
    QTest::mouseClick(form1::ClearButton(), Qt::LeftButton);
    QVERIFY(strip->isHidden());
    QCOMPARE(errors_.size(), size_t{0});
  }

  void stopLeavesTheTableTheCountersAndTheFolderAsTheyWere() {
    const std::string folder = tree_.Path("music");  // no trailing '/' yet
    form1::OpenFolder(folder);
    const Shown before = Now();
    QSignalSpy finished(Form1, &TForm1::searchFinished);
    QSignalSpy resets(form1::string1()->model(), &QAbstractItemModel::modelReset);
    StartHeld(folder, true);
    QCOMPARE(form1::searchButton()->text(), QString("Stop"));
    QTRY_COMPARE(form1::Label3()->text(), QString("4"));  // the search is seen to have found files

    QTest::mouseClick(form1::searchButton(), Qt::LeftButton);
    QVERIFY(!Form1->Searching());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(form1::searchButton()->text(), QString("Search"));
    QVERIFY(Now() == before);
    QCOMPARE(Form1->List().CurrentFolder(), folder);
    QVERIFY(!form1::searchFolderLabel()->isVisible());
    for (QWidget* control :
         std::initializer_list<QWidget*>{form1::ClearButton(), form1::SaveButton(), form1::CompareButton(),
                                         form1::dir1(), form1::drive1(), form1::CheckBox1(), form1::CheckBox2()})
      QVERIFY(control->isEnabled());

    // The stopped search, let go, winds down without a word.
    gate_->Open();
    QTest::qWait(300);
    QVERIFY(Now() == before);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(resets.count(), 0);
  }

  void whatIsPressedDuringASearchHasNoEffect() {
    const Shown expected = SearchedInOne(AsInit(), tree_.Path("music"), true);
    StartHeld(tree_.Path("music"), true);

    QTest::mouseClick(form1::ClearButton(), Qt::LeftButton);
    QTest::mouseClick(form1::SaveButton(), Qt::LeftButton);
    QTest::mouseClick(form1::CompareButton(), Qt::LeftButton);
    QTest::mouseClick(form1::CheckBox1(), Qt::LeftButton);
    QTest::mouseClick(form1::CheckBox2(), Qt::LeftButton);
    const std::string shownFolder = form1::dir1()->directory();
    QWidget* lines = form1::dir1()->viewport();
    QTest::mouseDClick(lines, Qt::LeftButton, {},
                       form1::dir1()->visualRect(form1::dir1()->model()->index(0, 0)).center());
    QTest::keyClick(form1::dir1(), Qt::Key_Return);
    QTest::keyClick(form1::drive1(), Qt::Key_Down);
    QWidget* header = form1::string1()->horizontalHeader()->viewport();
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(40, 5));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(40, 5));
    QTest::qWait(50);

    QVERIFY(!form1::PopupMenu1()->isVisible());
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form1->isVisible());
    QCOMPARE(dialogs_, 0);
    QVERIFY(form1::CheckBox1()->isChecked());
    QVERIFY(!form1::CheckBox2()->isChecked());
    QCOMPARE(form1::dir1()->directory(), shownFolder);
    QCOMPARE(Form1->List().SongCount(), 2);  // the table the grid shows is the one from before
    QCOMPARE(form1::string1()->model()->rowCount(), 3);

    // The window answers meanwhile: About opens, and no wait cursor.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QTest::mouseClick(form1::AboutButton(), Qt::LeftButton);
    QVERIFY(Form2->isVisible());

    // Let go, the search ends as if nothing had been pressed, and nothing
    // pressed runs afterwards.
    QSignalSpy finished(Form1, &TForm1::searchFinished);
    gate_->Open();
    QVERIFY(finished.wait(30000));
    QTest::qWait(50);
    QVERIFY(Now() == expected);
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form5->isVisible());
    QCOMPARE(dialogs_, 0);
    QVERIFY(form1::CheckBox1()->isChecked());
    QVERIFY(form1::ClearButton()->isEnabled());
    QVERIFY(form1::PopupMenu1()->isEnabled());
  }

  void theCountersAndTheFolderFollowTheSearch() {
    StartHeld(tree_.Path("music"), true);
    // The two files from before and a's two.
    QTRY_COMPARE(form1::Label3()->text(), QString("4"));
    QCOMPARE(form1::Label4()->text(),
             QString::fromStdString(tunevault::MegabyteText(7340032 + 3145728 + 5000000 + 131072)));
    QVERIFY(form1::searchFolderLabel()->isVisible());
    QCOMPARE(form1::searchFolderLabel()->text(), QString::fromStdString(tree_.Path("music/a/")));
    // Nothing is shown of the new rows until the search has ended.
    QCOMPARE(Form1->List().SongCount(), 2);
    QCOMPARE(form1::string1()->model()->rowCount(), 3);
    gate_->Open();
    QTRY_VERIFY(!Form1->Searching());
    QCOMPARE(form1::Label3()->text(), QString("9"));
    QVERIFY(!form1::searchFolderLabel()->isVisible());
  }

  void aLongFolderIsShownShortened() {
    std::string deep = "music";
    for (int level = 0; level < 12; ++level) deep += "/a rather long folder name " + std::to_string(level);
    tree_.File(deep + "/Deep - Song.mp3", 1);
    form1::OpenFolder(tree_.Path(deep.substr(0, deep.rfind('/'))));
    form1::CheckBox1()->setChecked(true);
    gate_ = std::make_shared<Gate>();
    Form1->searchProgressHook = Gate::Hook(gate_);
    Form1->searchButtonClick();
    QVERIFY(gate_->WaitReached());
    QTRY_VERIFY(!form1::searchFolderLabel()->text().isEmpty());
    const QLabel* label = form1::searchFolderLabel();
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QVERIFY(label->text().contains(QChar(0x2026)));  // an ellipsis in the middle
    QVERIFY(label->text().endsWith("name 11/"));
    QCOMPARE(label->toolTip(), QString::fromStdString(tree_.Path(deep + "/")));
  }

  void theOutcomeIsTheSearchAsItWasShownWithOneReset_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("subdirs");
    QTest::addColumn<QString>("folder");
    QTest::newRow("artist") << "artist" << false << true << "music";
    QTest::newRow("songname inverted") << "songname" << true << true << "music";
    QTest::newRow("size") << "size" << false << true << "music";
    QTest::newRow("without sub-dirs") << "artist" << true << false << "music";
    QTest::newRow("nothing found") << "artist" << false << true << "nothing";
  }
  void theOutcomeIsTheSearchAsItWasShownWithOneReset() {
    QFETCH(QString, key);
    QFETCH(bool, inverted);
    QFETCH(bool, subdirs);
    QFETCH(QString, folder);
    if (key == "songname") Form1->Songname1Click();
    if (key == "size") Form1->Size1Click();
    if (inverted != form1::Inverstorder1()->isChecked()) Form1->Inverstorder1Click();
    const std::string path = tree_.Path(folder.toStdString());
    const Shown expected = SearchedInOne(AsInit(), path, subdirs);
    form1::OpenFolder(path);
    form1::CheckBox1()->setChecked(subdirs);
    QSignalSpy resets(form1::string1()->model(), &QAbstractItemModel::modelReset);
    QVERIFY(SearchAndWait(Form1));
    QVERIFY(Now() == expected);
    QCOMPARE(resets.count(), folder == "nothing" ? 0 : 1);
    QCOMPARE(form1::searchButton()->text(), QString("Search"));
  }

  // Onto a table that already holds many rows, among them keys equal but
  // for case and rows the new ones tie with, the outcome is still that of
  // the search into the table followed by the sort, row for row.
  void aSearchOntoAFullTableIsTheSearchAsItWas_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inverted");
    QTest::newRow("artist") << "artist" << false;
    QTest::newRow("artist inverted") << "artist" << true;
    QTest::newRow("songname") << "songname" << false;
    QTest::newRow("size inverted") << "size" << true;
  }
  void aSearchOntoAFullTableIsTheSearchAsItWas() {
    QFETCH(QString, key);
    QFETCH(bool, inverted);
    if (key == "songname") Form1->Songname1Click();
    if (key == "size") Form1->Size1Click();
    if (inverted != form1::Inverstorder1()->isChecked()) Form1->Inverstorder1Click();
    const char* const artists[] = {"Abba ", "abba ", "Blue ", "BLUE ", "Cora ", "Zed ", ""};
    const char* const songs[] = {" SOS", " sos", " Salt", " Paper Moon", "", " Last"};
    std::vector<MainRow> rows;
    tunevault::MainList replayed;
    replayed.SetCurrentFolder(Form1->List().CurrentFolder());
    for (int row = 0; row < 30000; ++row) {
      rows.push_back({artists[row % 7] + std::string(row % 5 == 0 ? "" : std::to_string(row % 3)), songs[row % 6],
                      tunevault::MegabyteText(static_cast<int64_t>(row % 41) * 131072)});
      replayed.Add(rows.back()[0], rows.back()[1], BytesOfSizeText(rows.back()[2]));
    }
    FillMainTable(rows);
    Form1->SortSongs();  // a table is always in order by the marks
    replayed.Sort(MenuOrder());
    const std::string path = tree_.Path("music");
    const Shown expected = SearchedInOne(std::move(replayed), path, true);
    QVERIFY(expected.songCount > 30000);
    form1::OpenFolder(path);
    form1::CheckBox1()->setChecked(true);
    QVERIFY(SearchAndWait(Form1));
    QVERIFY(Now() == expected);
    QCOMPARE(form1::string1()->model()->rowCount(), expected.songCount + 1);
  }

  // A find typed in the grid narrows the rows a search shows when it ends
  // by the text it holds then, whether it was typed before the search (the
  // search folds the new rows for it), changed meanwhile, emptied, or typed
  // only while the search ran.
  void aFindShowsTheNewRowsByTheTextItHoldsAtTheEnd_data() {
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QString>("atEnd");
    QTest::newRow("unchanged") << "sal" << "sal";
    QTest::newRow("typed on") << "sal" << "salt";
    QTest::newRow("another") << "sal" << "ABBA";
    QTest::newRow("emptied") << "sal" << "";
    QTest::newRow("only blanks") << "sal" << "  ";
    QTest::newRow("typed meanwhile") << "" << "abba";
    QTest::newRow("nothing found") << "sal" << "no such song";
  }
  void aFindShowsTheNewRowsByTheTextItHoldsAtTheEnd() {
    QFETCH(QString, atStart);
    QFETCH(QString, atEnd);
    QLineEdit* find = form1::string1()->findField();
    find->setText(atStart);
    StartHeld(tree_.Path("music"), true);
    find->setText(atEnd);
    QSignalSpy finished(Form1, &TForm1::searchFinished);
    gate_->Open();
    QVERIFY(finished.wait(30000));

    std::vector<int> expected;
    tunevault::RowFilter fresh;
    fresh.Prepare(Form1->List().Cells());
    expected = fresh.Find(atEnd.toUtf8().toStdString());
    if (!fresh.Narrows()) {
      expected.clear();
      for (int row = 1; row <= Form1->List().SongCount() + 1; ++row) expected.push_back(row);  // and the spare row
    }
    std::vector<int> shown;
    const SongTableModel* model = form1::string1()->songModel();
    for (int row = 0; row < model->rowCount(); ++row) shown.push_back(model->TableRow(row));
    QCOMPARE(shown, expected);
    QVERIFY(Form1->List().SongCount() > 2);
    form1::string1()->ClearFind();
  }

  void aSearchRightAfterAStopIsItsOwn() {
    const Shown expected = SearchedInOne(AsInit(), tree_.Path("music"), true);
    StartHeld(tree_.Path("music"), true);
    Form1->searchButtonClick();  // Stop: the stopped search stays held at the gate
    Form1->searchProgressHook = nullptr;
    QVERIFY(SearchAndWait(Form1));
    QVERIFY(Now() == expected);
    gate_->Open();
    QTest::qWait(200);
    QVERIFY(Now() == expected);
  }

  // Last: Exit ends the event loop with 0 while a search is held, and the
  // windows are destroyed with it still held.
  void exitDuringASearchEndsWithZero_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
  }
  void exitDuringASearchEndsWithZero() {
    QFETCH(bool, closeBox);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    form1::OpenFolder(tree_.Path("music"));
    const Shown before = Now();
    StartHeld(tree_.Path("music"), true);
    heldAtExit_.push_back(std::exchange(gate_, nullptr));
    if (closeBox)
      QTimer::singleShot(0, Form1, &QWidget::close);
    else
      QTimer::singleShot(0, form1::ExitButton(), &QPushButton::click);
    QTimer hang;  // fails the test instead of hanging; gone with this row
    hang.setSingleShot(true);
    connect(&hang, &QTimer::timeout, [] { QApplication::exit(99); });
    hang.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!Form1->Searching());
    QVERIFY(Now() == before);
  }
};

QTEST_MAIN(SearchWindowTest)
#include "searchwindow_test.moc"
