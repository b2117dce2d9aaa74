// The main window's sort menu: marks, sorting from the menu, and where the
// menu opens.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <string>
#include <vector>

#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/songgrid.h"
#include "ui/widgets/sortmenu.h"

namespace {

// Reads the rows from the list's own table, not from the view. Row 0 holds the headers and a spare
// row follows the last song, so counting 1 to SongCount() leaves both out.
QStringList Songs() {
  QStringList songs;
  const tunevault::SongTable& table = Form1->List().Table();
  for (int row = 1; row <= Form1->List().SongCount(); ++row)
    songs << QString::fromStdString(table.CellText(0, row) + " " + table.CellText(1, row));
  return songs;
}

// Gives the marks as four digits in the order artist, size, song name, inverted: "1001" means
// sorted by artist, inverted.
QString Marks() {
  QString marks;
  for (QAction* item : {form1::Name1(), form1::Size1(), form1::Songname1(), form1::Inverstorder1()})
    marks += item->isChecked() ? '1' : '0';
  return marks;
}

// setChecked() does not emit triggered as trigger() does, so tests can set a starting state
// without choosing an item.
void SetMarks(bool name, bool size, bool song, bool inverted) {
  form1::Name1()->setChecked(name);
  form1::Size1()->setChecked(size);
  form1::Songname1()->setChecked(song);
  form1::Inverstorder1()->setChecked(inverted);
}

// This order matches none of the six sorted orders expected below, so a sort that did not run
// shows up. Both artists occur twice to bring in ties.
const std::vector<MainRow> kEntries = {
    {"B", "one", "10.23 Mb"}, {"A", "two", "9.50 Mb"}, {"B", "three", "0.98 Mb"}, {"A", "four", "2.00 Mb"}};

}  // namespace

// All tests share one main window, and marks and rows carry over from one to the next, so each
// sets what it depends on. Qt runs the slots in the order they are declared.
class SortWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(ShowMainWindow());
  }
  void cleanupTestCase() { DestroyForms(); }
  // Runs after every data row too, so a menu opened by one row cannot make a later row that
  // expects none fail.
  void cleanup() { form1::PopupMenu1()->hide(); }

  // Has to stay first: it reads the marks the window starts with, which later tests change.
  void menuStartsOnArtistAscending() {
    QCOMPARE(Marks(), QString("1000"));
    // The designed items, then, below a line, the optional columns' menu;
    // the key items of the optional columns show only with their columns.
    QList<QAction*> items;
    for (QAction* item : form1::PopupMenu1()->actions())
      if (item->isVisible()) items << item;
    QCOMPARE(items.size(), 6);
    QCOMPARE(items[0]->text(), QString("Artist"));
    QCOMPARE(items[1]->text(), QString("Size"));
    QCOMPARE(items[2]->text(), QString("Songname"));
    QCOMPARE(items[3]->text(), QString("Inverted order"));
    QVERIFY(items[4]->isSeparator());
    QCOMPARE(items[5]->text(), QString("Columns"));
    QCOMPARE(form1::PopupMenu1()->defaultAction(), form1::Name1());
  }

  // Each key item, chosen from the menu (Qt flips the mark first) or called
  // directly, from every starting key.
  void keyItems_data() {
    QTest::addColumn<int>("start");  // 0 Artist, 1 Size, 2 Songname
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("fromMenu");
    // 18 rows, and keyItems() runs each with both orders, making 36 cases.
    for (int start = 0; start < 3; ++start)
      for (int chosen = 0; chosen < 3; ++chosen)
        for (bool fromMenu : {false, true})
          QTest::addRow("%d to %d%s", start, chosen, fromMenu ? " from the menu" : "") << start << chosen << fromMenu;
  }
  void keyItems() {
    QFETCH(int, start);
    QFETCH(int, chosen);
    QFETCH(bool, fromMenu);
    for (bool inverted : {false, true}) {
      // Marks and rows are set afresh on each pass, because the pass before may have sorted the
      // table.
      SetMarks(start == 0, start == 1, start == 2, inverted);
      FillMainTable(kEntries);
      QAction* items[] = {form1::Name1(), form1::Size1(), form1::Songname1()};
      void (TForm1::*handlers[])() = {&TForm1::Name1Click, &TForm1::Size1Click, &TForm1::Songname1Click};
      // With trigger(), an item that was already checked reaches its handler unchecked; with the
      // direct call it is still checked. Both ways must end with the same marks.
      if (fromMenu)
        items[chosen]->trigger();
      else
        (Form1->*handlers[chosen])();
      // Only the chosen key stays marked and the order mark is kept: song name chosen while
      // inverted gives "0011".
      QString expectedMarks = "000";
      expectedMarks[chosen] = '1';
      expectedMarks += inverted ? '1' : '0';
      QCOMPARE(Marks(), expectedMarks);
      if (chosen == start) {
        QCOMPARE(Songs(), QStringList({"B one", "A two", "B three", "A four"}));  // not sorted again
        continue;
      }
      // Indexed by inverted, then chosen; each inverted list is the ascending one reversed. Size
      // compares as a number: as text, "10.23 Mb" would come before "2.00 Mb". Equal artists need
      // not keep their order: "A four" comes before "A two" though it was filled in later.
      const QStringList byKey[2][3] = {
          {{"A four", "A two", "B three", "B one"},
           {"B three", "A four", "A two", "B one"},
           {"A four", "B one", "B three", "A two"}},
          {{"B one", "B three", "A two", "A four"},
           {"B one", "A two", "A four", "B three"},
           {"A two", "B three", "B one", "A four"}},
      };
      QCOMPARE(Songs(), byKey[inverted][chosen]);
    }
  }

  void invertedTogglesAndAlwaysSorts() {
    SetMarks(true, false, false, false);
    FillMainTable(kEntries);
    form1::Inverstorder1()->trigger();
    QCOMPARE(Marks(), QString("1001"));
    QCOMPARE(Songs(), QStringList({"B one", "B three", "A two", "A four"}));
    // Here Qt flips nothing, so the handler changes the mark itself; after trigger() the mark must
    // still have changed only once.
    Form1->Inverstorder1Click();
    QCOMPARE(Marks(), QString("1000"));
    QCOMPARE(Songs(), QStringList({"A four", "A two", "B three", "B one"}));
    form1::Inverstorder1()->trigger();
    QCOMPARE(Marks(), QString("1001"));
    QCOMPARE(Songs(), QStringList({"B one", "B three", "A two", "A four"}));
  }

  void sortLeavesButtonsEnabledAndSpareRowEmpty() {
    SetMarks(true, false, false, false);
    FillMainTable(kEntries);
    for (QPushButton* b : {form1::searchButton(), form1::SaveButton(), form1::ClearButton(), form1::CompareButton(),
                           form1::AboutButton(), form1::ExitButton()})
      b->setEnabled(false);
    // One reset means the view is refreshed once for the whole sort, not once per moved row.
    QSignalSpy resets(form1::string1()->model(), &QAbstractItemModel::modelReset);
    Form1->SortSongs();
    QCOMPARE(resets.count(), 1);
    for (QPushButton* b : {form1::searchButton(), form1::SaveButton(), form1::ClearButton(), form1::CompareButton(),
                           form1::AboutButton(), form1::ExitButton()})
      QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    // Four songs fill rows 1 to 4, so row 5 is the spare one.
    for (int col = 0; col < 3; ++col) QCOMPARE(Form1->List().Table().CellText(col, 5), std::string());
    // Four songs and the spare row; model row 0 is therefore table row 1.
    QCOMPARE(form1::string1()->model()->rowCount(), 5);  // the header is the view's own
    QCOMPARE(form1::string1()->model()->index(0, 1).data().toString(), QString("four"));

    // With no songs, the header and the spare row remain, hence 2.
    FillMainTable({});
    Form1->SortSongs();
    QVERIFY(form1::ExitButton()->isEnabled());
    QCOMPARE(Form1->List().Table().RowCount(), 2);
  }

  void noKeyCheckedMovesNothing() {
    SetMarks(false, false, false, false);
    FillMainTable(kEntries);
    Form1->SortSongs();
    QCOMPARE(Songs(), QStringList({"B one", "A two", "B three", "A four"}));
    // Puts the artist mark back for the tests that follow.
    SetMarks(true, false, false, false);
  }

  void headerBandOpensTheMenu_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("opens");
    // The band covers y 0 to 19, so 19 and 20 test both sides of its edge.
    for (int button : {int(Qt::LeftButton), int(Qt::RightButton), int(Qt::MiddleButton)}) {
      QTest::addRow("button %d at 0", button) << button << 0 << true;
      QTest::addRow("button %d at 19", button) << button << 19 << true;
      QTest::addRow("button %d at 20", button) << button << 20 << false;
      QTest::addRow("button %d at 200", button) << button << 200 << false;
    }
  }
  void headerBandOpensTheMenu() {
    QFETCH(int, button);
    QFETCH(int, y);
    QFETCH(bool, opens);
    // Calls the handler directly, with Shift held to show that it does not keep the menu from
    // opening.
    Form1->mouse(Qt::MouseButton(button), Qt::ShiftModifier, 300, y);
    QCOMPARE(form1::PopupMenu1()->isVisible(), opens);
  }

  void menuOpensCentredOnThePressPoint() {
    // Window, grid and press positions add up: 167 + 160 + 50 = 377 across, 124 + 0 + 10 = 134
    // down. The next two checks confirm that the real window has these positions.
    QCOMPARE(SortMenuPoint({167, 124}, {160, 0}, 50, 10), QPoint(377, 134));
    QCOMPARE(Form1->pos(), QPoint(167, 124));
    QCOMPARE(form1::string1()->pos(), QPoint(160, 0));
    Form1->mouse(Qt::RightButton, Qt::NoModifier, 50, 10);
    QVERIFY(form1::PopupMenu1()->isVisible());
    const QRect menu = form1::PopupMenu1()->geometry();
    QCOMPARE(menu.top(), 134);
    // Halving an odd width rounds down, so the centre may be one pixel off.
    QVERIFY2(qAbs(menu.left() + menu.width() / 2 - 377) <= 1, qPrintable(QString::number(menu.left())));
  }

  // Sends a real mouse event through the header widget, which the direct calls to mouse() above
  // bypass.
  void pressOnTheHeaderReachesTheHandler() {
    QWidget* header = form1::string1()->horizontalHeader()->viewport();
    QTest::mousePress(header, Qt::RightButton, Qt::NoModifier, QPoint(50, 10));
    QVERIFY(form1::PopupMenu1()->isVisible());
    form1::PopupMenu1()->hide();
    QTest::mouseRelease(header, Qt::RightButton, Qt::NoModifier, QPoint(50, 10));
  }
};

QTEST_MAIN(SortWindowTest)
#include "sortwindow_test.moc"
