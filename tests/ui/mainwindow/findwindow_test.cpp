// Finding while typing in the windows: the find field narrows the main grid
// and each compare grid, the count reads "K of N", Escape shows all again,
// Ctrl+F reaches the field, and sorting, saving, clearing and comparing
// work on every row whatever the grids show. The field stands clear of the
// header's titles and dividers.
#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <optional>
#include <string>
#include <vector>

#include "listfile/songlist.h"
#include "table/sortsongs.h"
#include "tests/scan/fixturetree.h"
#include "tests/ui/mainwindow/windowsearch.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

namespace {

// The artist and song of every row the grid shows, as the user reads them.
QStringList ShownRows(const SongGrid* grid) {
  QStringList rows;
  const QAbstractItemModel* model = grid->model();
  for (int row = 0; row < model->rowCount(); ++row)
    rows << model->index(row, 0).data().toString() + "|" + model->index(row, 1).data().toString();
  return rows;
}

QString Count() { return form1::Label2()->text() + form1::Label3()->text(); }

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
}

const std::vector<MainRow> kSongs = {{"Cora Lind ", " Paper Moon", "3.00 Mb"},
                                     {"Abba ", " SOS", "1.00 Mb"},
                                     {"Moonbeam ", " Blue", "12.50 Mb"},
                                     {"Björk ", " Jóga", "5.25 Mb"},
                                     {"Zed ", " Last", "0.40 Mb"}};

}  // namespace

class FindWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  FixtureTree tree_;
  std::optional<QString> answer_;
  QStringList errors_;

  QString WriteList(const QString& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    tunevault::SongTable table(3);
    for (size_t i = 0; i < entries.size(); ++i) {
      table.SetCellText(0, static_cast<int>(i + 1), entries[i].first);
      table.SetCellText(1, static_cast<int>(i + 1), entries[i].second);
    }
    int width = 0;
    const QString path = dir_.filePath(name);
    (void)tunevault::WriteSongList(path.toStdString(), table, static_cast<int>(entries.size()), "", width);
    return path;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(ShowMainWindow());
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    FileDialog::Ask() = [this](QWidget*, const FileDialogOptions&, const QString&) { return answer_; };
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_ << QString::fromStdString(message); };
    tree_.File("music/Moon Safari - La femme.mp3", 2097152);
    tree_.File("music/Queen - Bohemian Rhapsody.mp3", 6291456);
  }
  void cleanupTestCase() { DestroyForms(); }
  void init() {
    for (SongGrid* grid : {form1::string1(), form3::StringGrid1(), form3::StringGrid2()}) grid->ClearFind();
    Form1->Name1Click();
    FillMainTable(kSongs);
    Form1->SortSongs();
    errors_.clear();
  }
  void cleanup() { QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join("; "))); }

  void typingNarrowsTheGridAndTheCountSaysHowFar() {
    QCOMPARE(Count(), QString("Files : 5"));
    form1::searchButton()->setFocus();
    QTest::keyClick(form1::searchButton(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* find = form1::string1()->findField();
    QCOMPARE(QApplication::focusWidget(), find);
    QTest::keyClicks(find, "MOO");
    QCOMPARE(ShownRows(form1::string1()), QStringList({"Cora Lind | Paper Moon", "Moonbeam | Blue"}));
    QVERIFY(form1::string1()->Narrowed());
    QCOMPARE(Count(), QString("Files : 2 of 5"));
    QTest::keyClicks(find, "nb");  // "moonb": typed on
    QCOMPARE(ShownRows(form1::string1()), QStringList({"Moonbeam | Blue"}));
    QCOMPARE(Count(), QString("Files : 1 of 5"));
    QTest::keyClick(find, Qt::Key_Backspace);
    QTest::keyClick(find, Qt::Key_Backspace);
    QCOMPARE(ShownRows(form1::string1()).size(), 2);
    find->setText("bjo");  // folded as a loose compare folds
    QCOMPARE(ShownRows(form1::string1()), QStringList({"Björk | Jóga"}));
    find->setText("nothing like it");
    QCOMPARE(ShownRows(form1::string1()), QStringList());
    QCOMPARE(Count(), QString("Files : 0 of 5"));

    QTest::keyClick(find, Qt::Key_Escape);
    QCOMPARE(find->text(), QString());
    QVERIFY(!form1::string1()->Narrowed());
    QCOMPARE(ShownRows(form1::string1()).size(), 6);  // the entries and the blank spare row
    QCOMPARE(Count(), QString("Files : 5"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form1::string1()));
  }

  void escapeInTheGridShowsAllAgain() {
    form1::string1()->findField()->setText("abba");
    QCOMPARE(ShownRows(form1::string1()).size(), 1);
    form1::string1()->setFocus();
    QTest::keyClick(form1::string1(), Qt::Key_Escape);
    QCOMPARE(ShownRows(form1::string1()).size(), 6);
    QCOMPARE(Count(), QString("Files : 5"));
  }

  // Sort, Save List and Clear list see every row; the find stays on and
  // shows the matching rows of what they leave.
  void sortSaveAndClearWorkOnTheWholeTable() {
    answer_ = dir_.filePath("whole.txt");
    Form1->SaveButtonClick();
    const QByteArray whole = FileBytes(dir_.filePath("whole.txt"));

    form1::string1()->findField()->setText("moon");
    tunevault::SongTable sorted = Form1->List().Table();
    tunevault::SortSongRows(sorted, 5, 2, false);
    Form1->Size1Click();
    for (int row = 1; row <= 5; ++row)
      for (int col = 0; col < 3; ++col) QCOMPARE(Form1->List().Table().CellText(col, row), sorted.CellText(col, row));
    QCOMPARE(ShownRows(form1::string1()), QStringList({"Cora Lind | Paper Moon", "Moonbeam | Blue"}));
    QCOMPARE(Count(), QString("Files : 2 of 5"));

    Form1->Name1Click();
    answer_ = dir_.filePath("narrowed.txt");
    Form1->SaveButtonClick();
    QCOMPARE(FileBytes(dir_.filePath("narrowed.txt")), whole);

    Form1->ClearButtonClick();
    QCOMPARE(Form1->List().SongCount(), 0);
    QCOMPARE(Form1->List().Table().CellText(0, 1), std::string());
    QCOMPARE(Count(), QString("Files : "));  // as Clear list always leaves it
    QCOMPARE(form1::string1()->findField()->text(), QString("moon"));
  }

  // A big list is sorted beside the window: meanwhile the controls that
  // could change it are held and the sort menu does not open, About and
  // Exit stay; the rows end as a sort within the click leaves them, still
  // narrowed by the find; a mark changed meanwhile sorts again once the
  // rows are back.
  void aBigListIsSortedBesideTheWindow() {
    form1::string1()->findField()->setText("moon");
    tunevault::SongTable sorted = Form1->List().Table();
    tunevault::SortSongRows(sorted, 5, 1, true);
    Form1->sortBesideRows = 1;
    QSignalSpy resets(form1::string1()->model(), &QAbstractItemModel::modelReset);
    Form1->Songname1Click();
    Form1->Inverstorder1Click();  // taken when the first sort is back
    QVERIFY(Form1->Sorting() || resets.count() > 0);
    if (Form1->Sorting()) {
      for (QWidget* control : std::initializer_list<QWidget*>{form1::searchButton(), form1::ClearButton(),
                                                                form1::SaveButton(), form1::CompareButton()})
        QVERIFY(!control->isEnabled());
      QVERIFY(form1::AboutButton()->isEnabled() && form1::ExitButton()->isEnabled());
    }
    QTRY_VERIFY(!Form1->Sorting());
    Form1->sortBesideRows = 50000;
    for (int row = 1; row <= 5; ++row)
      for (int col = 0; col < 3; ++col) QCOMPARE(Form1->List().Table().CellText(col, row), sorted.CellText(col, row));
    QCOMPARE(Count(), QString("Files : 2 of 5"));
    for (QWidget* control : std::initializer_list<QWidget*>{form1::searchButton(), form1::ClearButton(),
                                                            form1::SaveButton(), form1::CompareButton()})
      QVERIFY(control->isEnabled());
    form1::string1()->ClearFind();
    Form1->Inverstorder1Click();
  }

  // The texts of a big table are folded for the find beside the window: the
  // first key does not wait for them, the grid narrows once they are, and
  // a change of the table meanwhile ends the folding of the old rows.
  void aBigTablesTextsAreFoldedBesideTheWindow() {
    std::vector<MainRow> rows;
    for (int i = 0; i < SongGrid::kFoldBesideRows + 10; ++i)
      rows.push_back({"Artist " + std::to_string(i % 977) + " ", " Song " + std::to_string(i), "1.00 Mb"});
    rows[12345] = {"Moonbeam ", " Blue", "1.00 Mb"};
    FillMainTable(rows);
    SongGrid* grid = form1::string1();
    grid->findField()->setText("moonbeam");
    QVERIFY(grid->FoldingBeside() || grid->ShownEntries() == 1);
    QTRY_COMPARE(grid->ShownEntries(), 1);
    QCOMPARE(Count(), QString("Files : 1 of %1").arg(rows.size()));
    // Keys typed on while the texts are folded: the rows shown are those of
    // the text typed last, found beside the window or after it.
    grid->ClearFind();
    FillMainTable(rows);
    grid->findField()->setText("song 1");
    grid->findField()->setText("song 12345");
    QTRY_COMPARE(grid->ShownEntries(), 0);
    grid->findField()->setText("blue moonbeam");
    QTRY_COMPARE(grid->ShownEntries(), 1);
    grid->ClearFind();
    FillMainTable(rows);
    grid->findField()->setText("song 99999");
    Form1->ClearButtonClick();  // while the rows are folded, perhaps
    QVERIFY(!grid->FoldingBeside());
    QCOMPARE(grid->Entries(), 0);
    grid->ClearFind();
  }

  void aSearchThatEndsShowsWhatItFoundThroughTheFind() {
    form1::string1()->findField()->setText("moon");
    form1::OpenFolder(tree_.Path("music"));
    QVERIFY(SearchAndWait(Form1));
    QCOMPARE(Form1->List().SongCount(), 7);
    QCOMPARE(ShownRows(form1::string1()),
             QStringList({"Cora Lind | Paper Moon", "Moon Safari | La femme", "Moonbeam | Blue"}));
    QCOMPARE(Count(), QString("Files : 3 of 7"));
    QTRY_VERIFY(!Form1->InStopGrace());
  }

  // Each compare grid narrows on its own; Ctrl+F goes to the grid that has
  // the keyboard; Compare lists and Save compare and write every entry.
  void compareGridsNarrowEachOnItsOwn() {
    Form3->show();
    QVERIFY(QTest::qWaitForWindowActive(Form3));
    Form3->OpenOwnList(
        WriteList("own.txt", {{"Abba ", " SOS"}, {"Beatles ", " Help"}, {"Queen ", " Bohemian Rhapsody"}}).toStdString());
    Form3->OpenFriendList(
        WriteList("friend.txt", {{"The Police ", " Roxanne"}, {"Beatles ", " Help"}, {"Yes ", " Owner"}}).toStdString());
    form3::StringGrid2()->setFocus();
    QTest::keyClick(form3::StringGrid2(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form3::StringGrid2()->findField());
    QTest::keyClicks(form3::StringGrid2()->findField(), "police");
    QCOMPARE(ShownRows(form3::StringGrid2()), QStringList({"The Police |Roxanne"}));
    QCOMPARE(ShownRows(form3::StringGrid1()).size(), 4);
    form3::Button1()->setFocus();
    QTest::keyClick(form3::Button1(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form3::StringGrid1()->findField());
    QTest::keyClicks(form3::StringGrid1()->findField(), "queen");
    QCOMPARE(ShownRows(form3::StringGrid1()), QStringList({"Queen |Bohemian Rhapsody"}));

    form3::Button3()->click();
    QCOMPARE(Form3->OwnSide().count, 3);  // Abba and Queen left: the shared Help was paired though not shown
    QCOMPARE(Form3->FriendSide().count, 3);
    QCOMPARE(ShownRows(form3::StringGrid1()), QStringList({"Queen |Bohemian Rhapsody"}));
    QCOMPARE(ShownRows(form3::StringGrid2()), QStringList({"The Police |Roxanne"}));
    answer_ = dir_.filePath("own-left.txt");
    form3::Button6()->click();
    QVERIFY(FileBytes(dir_.filePath("own-left.txt")).contains("Abba"));
    form3::Button4()->click();
    QCOMPARE(Form3->OwnSide().table.Entries().size(), size_t{0});

    // A list dropped on the field opens on its side, as one dropped on the
    // header does; a text dropped there is not taken.
    QMimeData text;
    text.setText("abba");
    QDragEnterEvent textEnter({5, 5}, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form3::StringGrid1()->findField(), &textEnter);
    QVERIFY(!textEnter.isAccepted());
    QMimeData list;
    list.setUrls({QUrl::fromLocalFile(dir_.filePath("own.txt"))});
    QDragEnterEvent enter({5, 5}, Qt::CopyAction, &list, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form3::StringGrid1()->findField(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop({5, 5}, Qt::CopyAction, &list, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form3::StringGrid1()->findField(), &drop);
    QTRY_COMPARE(Form3->OwnSide().table.Entries().size(), size_t{3});
    QCOMPARE(form3::StringGrid1()->findField()->text(), QString("queen"));
    QCOMPARE(ShownRows(form3::StringGrid1()), QStringList({"Queen |Bohemian Rhapsody"}));
    Form3->hide();
  }

  // At the designed size the field covers no column title and no divider
  // of any grid; in a grown window, whose columns take the new room, it
  // has more room, still clear of the titles.
  void theFindFieldCoversNoTitleNorDivider() {
    Form3->show();
    for (SongGrid* grid : {form1::string1(), form3::StringGrid1(), form3::StringGrid2()}) {
      const QHeaderView* header = grid->horizontalHeader();
      const QRect field = grid->findField()->geometry();
      QVERIFY(grid->findField()->isVisible());
      QVERIFY(header->rect().contains(field));
      QVERIFY(field.width() >= 48);
      const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
      const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int col = 0; col < header->count(); ++col) {
        const int start = header->sectionViewportPosition(col);
        const int title = header->fontMetrics().horizontalAdvance(grid->model()->headerData(col, Qt::Horizontal).toString());
        QVERIFY2(field.right() < start || field.left() > start + 2 * margin + title,
                 qPrintable(QString("column %1 at %2, title %3, field %4..%5")
                                .arg(col).arg(start).arg(title).arg(field.left()).arg(field.right())));
        const int divider = start + header->sectionSize(col);
        QVERIFY2(field.right() < divider - grip || field.left() > divider + grip, qPrintable(QString::number(col)));
      }
    }
    Form1->resize(556 + 300, 366);
    QTRY_COMPARE(Form1->width(), 556 + 300);
    const QHeaderView* header = form1::string1()->horizontalHeader();
    const int songStart = header->sectionViewportPosition(1);
    const int songTitle = header->fontMetrics().horizontalAdvance("Songname");
    QVERIFY(form1::string1()->findField()->x() > songStart + songTitle);
    QVERIFY(form1::string1()->findField()->geometry().right() < header->sectionViewportPosition(2));
    QVERIFY(form1::string1()->findField()->width() >= 120);
    Form1->resize(556, 366);
    QTRY_COMPARE(Form1->width(), 556);
    Form3->hide();
  }
};

QTEST_MAIN(FindWindowTest)
#include "findwindow_test.moc"
