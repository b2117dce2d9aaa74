// The compare window with several lists a side: all the files chosen at
// once in a side's open dialog, or dropped at once, open as one list, each
// entry with its list's name in a Location column; compare and Save work on
// all of them; "Show pairs" shows what a loose compare paired, "Doubles"
// what a side holds twice. A side of one list stays exactly as designed.
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QtTest>
#include <string>
#include <vector>

#include "compare/texttable.h"
#include "listfile/songlist.h"
#include "table/songtable.h"
#include "tests/filebytes.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/pairswindow.h"
#include "ui/comparewindow/tform3.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

namespace {

using Entries = std::vector<tunevault::SongEntry>;

// What a grid shows: every cell of every entry row, "|" between columns.
QStringList Shown(const tunevault::CellTexts& table) {
  QStringList rows;
  for (int row = 0; row + 1 < table.RowCount(); ++row) {
    QStringList cells;
    for (int col = 0; col < table.ColCount(); ++col) cells << QString::fromStdString(std::string(table.Cell(col, row)));
    rows << cells.join("|");
  }
  return rows;
}

}  // namespace

class CatalogueWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QStringList errors_;
  std::optional<QStringList> chosen_;  // what the open dialogs answer

  std::string Path(const QString& name) const { return dir_.filePath(name).toStdString(); }

  std::string WriteList(const QString& name, const Entries& entries, std::string_view tag) {
    tunevault::SongTable table(2);
    for (size_t i = 0; i < entries.size(); ++i) {
      table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
      table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
    }
    int width = 0;
    const std::string path = Path(name);
    const tunevault::Status status =
        tunevault::WriteSongList(path, table, static_cast<int>(entries.size()), tag, width);
    if (!status.ok()) qWarning("cannot write %s: %s", qPrintable(name), status.message.c_str());
    return path;
  }

  // Two disks of the user's and a friend's list.
  std::string disk1_, disk2_, friend_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateForms();
    FileDialog::AskSeveral() = [this](QWidget*, const FileDialogOptions&, const QString&) { return chosen_; };
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_ << QString::fromStdString(message); };
    disk1_ = WriteList("disk1.txt", {{"Abba ", " SOS"}, {"Björk ", " Jóga"}}, "Disk 1");
    disk2_ = WriteList("disk2.txt", {{"Abba ", " SOS"}, {"Queen ", " Bohemian Rhapsody"}, {"Longest Artist ", " X"}}, "");
    friend_ = WriteList("friend.txt", {{"BJORK ", " joga"}, {"Queen ", " Bohemian Rhapsody"}, {"Yes ", " Owner"}}, "");
  }
  void cleanupTestCase() { DestroyForms(); }
  void init() {
    form3::Button4()->click();
    form3::Button5()->click();
    form3::LooseMatchBox()->setChecked(false);
    errors_.clear();
  }

  void severalFilesChosenOpenAsOneSide() {
    chosen_ = QStringList{QString::fromStdString(disk1_), QString::fromStdString(disk2_)};
    form3::Button1()->click();
    QCOMPARE(errors_, QStringList());
    QCOMPARE(Shown(Form3->OwnSide().table), QStringList({"Artist/Group|Songname|Location", "Abba |SOS|Disk 1",
                                                  "Björk |Jóga|Disk 1", "Abba |SOS|disk2.txt",
                                                  "Queen |Bohemian Rhapsody|disk2.txt", "Longest Artist |X|disk2.txt"}));
    QCOMPARE(Form3->OwnSide().count, 6);
    QCOMPARE(Form3->OwnSide().width, 15);  // the widest of the lists' width lines
    QCOMPARE(form3::StringGrid1()->model()->columnCount(), 3);
    QCOMPARE(form3::DialogOf(form3::Button1()).lastName, QString::fromStdString(disk1_));
    // The three columns share the grid's width.
    int widths = 0;
    for (int col = 0; col < 3; ++col) widths += form3::StringGrid1()->columnWidth(col);
    QVERIFY(widths <= form3::StringGrid1()->width() - 16);
  }

  void oneFileIsTheDesignedSide() {
    chosen_ = QStringList{QString::fromStdString(disk1_)};
    form3::Button1()->click();
    QCOMPARE(Shown(Form3->OwnSide().table), QStringList({"Artist/Group|Songname", "Abba |SOS", "Björk |Jóga"}));
    QCOMPARE(form3::StringGrid1()->model()->columnCount(), 2);
    // Several lists, then Clear: the designed two columns again.
    Form3->OpenOwnLists({disk1_, disk2_});
    form3::Button4()->click();
    QCOMPARE(Shown(Form3->OwnSide().table), QStringList({"Artist/Group|Songname"}));
    QCOMPARE(form3::StringGrid1()->model()->columnCount(), 2);
    QCOMPARE(form3::StringGrid1()->columnWidth(0), 142);
    QCOMPARE(form3::StringGrid1()->columnWidth(1), 118);
  }

  void theCountsLineTellsWhatEachListSkipped() {
    WriteWholeFile(Path("mail.txt"), "Hello Tom,\nAbba - SOS\nYes - Owner\n");
    WriteWholeFile(Path("mail2.txt"), "Hi!\nDoors - Riders\nYes - Owner\nBye!\n");
    Form3->OpenOwnLists({Path("mail.txt"), disk1_, Path("mail2.txt")});
    QCOMPARE(form3::CountsLabel()->text(), QString("1 line skipped in mail.txt; 2 lines skipped in mail2.txt"));
    QCOMPARE(errors_, QStringList());
    QCOMPARE(Form3->OwnSide().count, 7);
    form3::Button4()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString());
  }

  void aListThatCannotBeReadChangesNothing() {
    Form3->OpenFriendLists({friend_});
    const QStringList before = Shown(Form3->FriendSide().table);
    chosen_ = QStringList{QString::fromStdString(disk1_), QString::fromStdString(Path("gone.txt"))};
    form3::Button2()->click();
    QCOMPARE(errors_, QStringList({QString::fromStdString(Path("gone.txt")) + "\nFile not found"}));
    errors_.clear();
    QCOMPARE(Shown(Form3->FriendSide().table), before);
    QCOMPARE(Form3->FriendSide().count, 4);
    chosen_ = std::nullopt;  // cancelled
    form3::Button2()->click();
    QCOMPARE(Shown(Form3->FriendSide().table), before);
  }

  // Save writes the union in the compare window's form, padded for the
  // widest list, each line with its list's tag; a side of one list writes
  // what it always wrote. Opened again, every song keeps its list.
  void saveWritesEveryList() {
    Form3->OpenOwnLists({disk1_, disk2_});
    const QStringList before = Shown(Form3->OwnSide().table);
    for (const char* name : {"saved.txt", "saved.tsv", "saved.CSV", "saved.json"}) {
      FileDialog::Ask() = [this, name](QWidget*, const FileDialogOptions&, const QString&) -> std::optional<QString> {
        return QString::fromStdString(Path(name));
      };
      form3::Button6()->click();
      Form3->OpenOwnList(Path(name));
      QCOMPARE(errors_, QStringList());
      QCOMPARE(Shown(Form3->OwnSide().table), before);
      Form3->OpenOwnLists({disk1_, disk2_});
    }
    FileDialog::Ask() = [this](QWidget*, const FileDialogOptions&, const QString&) -> std::optional<QString> {
      return QString::fromStdString(Path("saved.txt"));
    };

    tunevault::SongList one;
    QVERIFY(tunevault::ReadSongList(disk2_, one).ok());
    Form3->OpenOwnList(disk2_);
    form3::Button6()->click();
    QCOMPARE(ReadWholeFile(Path("saved.txt")), tunevault::CompareListText(one.entries, one.width));
    FileDialog::Ask() = &FileDialog::AskWithQtDialog;
  }

  void compareWorksOnTheUnionAndShowsThePairs() {
    Form3->OpenOwnLists({disk1_, disk2_});
    Form3->OpenFriendList(friend_);
    form3::Button3()->click();
    QVERIFY(form3::PairsButton()->isHidden());  // only after a loose compare
    QCOMPARE(Shown(Form3->OwnSide().table), QStringList({"Artist/Group|Songname|Location", "Abba |SOS|Disk 1",
                                                  "Björk |Jóga|Disk 1", "Abba |SOS|disk2.txt",
                                                  "Longest Artist |X|disk2.txt"}));

    Form3->OpenOwnLists({disk1_, disk2_});
    Form3->OpenFriendList(friend_);
    form3::LooseMatchBox()->setChecked(true);
    form3::Button3()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 3 left, friend: 1 left, 2 paired (1 loosely)"));
    QVERIFY(!form3::PairsButton()->isHidden());
    // The counts end before the button.
    QVERIFY(form3::CountsLabel()->geometry().left() + form3::CountsLabel()->contentsRect().right() <
            form3::PairsButton()->geometry().left());
    form3::PairsButton()->click();
    QVERIFY(form3::PairsView()->isVisible());
    QCOMPARE(Shown(GridOf(form3::PairsView())->table()),
             QStringList({"Artist/Group|Songname|Friend's artist|Friend's song", "Björk |Jóga|BJORK |joga"}));
    QCOMPARE(SummaryOf(form3::PairsView())->text(), QString("1 song paired loosely"));
    QCOMPARE(form3::PairsView()->windowTitle(), QString("Loose pairs"));
    // The grid shows the pairs: four columns, each of some width.
    QCOMPARE(GridOf(form3::PairsView())->model()->columnCount(), 4);
    QCOMPARE(GridOf(form3::PairsView())->model()->rowCount(), 2);
    for (int col = 0; col < 4; ++col) QVERIFY(GridOf(form3::PairsView())->columnWidth(col) > 50);
    form3::PairsView()->hide();
    // Clearing a side forgets the compare, and the button goes.
    form3::Button5()->click();
    QVERIFY(form3::PairsButton()->isHidden());
  }

  void doublesOfOneSide() {
    Form3->OpenOwnLists({disk1_, disk2_});
    Form3->ShowOwnDoubles();
    QVERIFY(form3::DoublesView()->isVisible());
    QCOMPARE(Shown(GridOf(form3::DoublesView())->table()),
             QStringList({"Artist/Group|Songname|Location", "Abba |SOS|Disk 1", "Abba |SOS|disk2.txt"}));
    QCOMPARE(SummaryOf(form3::DoublesView())->text(), QString("Your list: 1 song held more than once (2 entries)"));
    form3::DoublesView()->hide();
  }

  void escapeClosesAViewOverTheCompareWindow() {
    Form3->show();
    Form3->OpenOwnLists({disk1_, disk2_});
    Form3->ShowOwnDoubles();
    PairsWindow* view = form3::DoublesView();
    QVERIFY(view->isVisible());
    // It opens over the compare window, not in the screen's corner.
    QVERIFY(Form3->frameGeometry().contains(view->geometry().center()));
    // A find typed takes the first Escape; the next closes the view.
    QLineEdit* find = GridOf(view)->findChild<QLineEdit*>("findField");
    QVERIFY(find != nullptr);
    find->setText("abba");
    GridOf(view)->setFocus();
    QTest::keyClick(GridOf(view), Qt::Key_Escape);
    QVERIFY(find->text().isEmpty());
    QVERIFY(view->isVisible());
    QTest::keyClick(GridOf(view), Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    Form3->hide();
  }

  // A right press on a row of a view names the row of its table, also
  // while a find leaves rows out; a press below the rows names none.
  void aViewsRowMenuNamesTheRowOfItsTable() {
    PairsWindow view;
    tunevault::TextTable table({"Artist", "Song"});
    for (const char* song : {"SOS", "Help", "Jóga"}) table.AddRow({"Abba", song});
    view.ShowTable("Rows", "three", std::move(table), {100, 100});
    std::vector<size_t> rows;
    view.OfferRowMenu([&rows](size_t row, const QPoint&) { rows.push_back(row); });
    SongGrid* grid = GridOf(&view);
    const auto press = [grid](int shownRow) {
      const QRect cell = grid->visualRect(grid->model()->index(shownRow, 0));
      emit grid->customContextMenuRequested(shownRow < 0 ? QPoint(5, grid->viewport()->height() - 2) : cell.center());
    };
    press(1);
    grid->findField()->setText("joga");
    QCOMPARE(grid->model()->rowCount(), 1);
    press(0);
    press(-1);
    QCOMPARE(rows, (std::vector<size_t>{1, 2}));
  }

  void severalFilesDroppedOpenAsOneSide() {
    Form3->show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(disk1_)), QUrl::fromLocalFile(QString::fromStdString(disk2_))});
    QWidget* target = form3::StringGrid2()->viewport();
    const QPoint at(10, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(Form3->FriendSide().count, 6);
    QCOMPARE(Form3->FriendSide().table.ColCount(), 3);
    QCOMPARE(Form3->FriendSide().table.CellText(2, 3), std::string_view("disk2.txt"));
    // A screenshot of a side of two disks beside a friend's list.
    Form3->OpenOwnLists({disk1_, disk2_});
    Form3->OpenFriendList(friend_);
    form3::LooseMatchBox()->setChecked(true);
    form3::Button3()->click();
    const QString shot = qEnvironmentVariable("TUNEVAULT_SCREENSHOTS");
    if (!shot.isEmpty()) Form3->grab().save(shot + "/catalogue-compare.png");
    Form3->hide();
  }
};

QTEST_MAIN(CatalogueWindowTest)
#include "sidelists_window_test.moc"
