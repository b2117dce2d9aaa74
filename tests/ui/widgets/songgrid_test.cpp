// The song grid as the user handles it: dragging and fitting columns on the
// header without losing the sort menu, texts that do not fit, Tab out of the
// grid, and what a drop on it carries.
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QtTest>
#include <string>

#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/songgrid.h"

namespace {

QWidget* Header() { return form1::string1()->horizontalHeader()->viewport(); }

// The x of the divider at the right of `column` in the header's coordinates.
int DividerX(int column) {
  const QHeaderView* header = form1::string1()->horizontalHeader();
  return header->sectionViewportPosition(column) + header->sectionSize(column);
}

int Grip() { return form1::string1()->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, Header()); }

// The width Qt's own table view gives a column holding `texts` under
// `header`, in the grid's font: what a column needs to show them whole.
int QtFit(const QString& header, const QStringList& texts) {
  QStandardItemModel model(static_cast<int>(texts.size()), 1);
  model.setHorizontalHeaderLabels({header});
  for (int row = 0; row < texts.size(); ++row) model.setItem(row, 0, new QStandardItem(texts[row]));
  QTableView view;
  view.setFont(form1::string1()->font());
  view.setModel(&model);
  view.setShowGrid(false);
  view.resizeColumnToContents(0);
  return view.columnWidth(0);
}

void SetWidths(std::initializer_list<int> widths) {
  int col = 0;
  for (int width : widths) form1::string1()->setColumnWidth(col++, width);
}

}  // namespace

class SongGridTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(ShowMainWindow());
  }
  void cleanupTestCase() { DestroyForms(); }
  void cleanup() {
    form1::PopupMenu1()->hide();
    SetWidths({147, 168, 55});
  }

  void dividerAt_data() {
    QTest::addColumn<int>("offset");  // from the divider right of column 0
    QTest::addColumn<bool>("onDivider");
    const int grip = Grip();
    QTest::newRow("on it") << 0 << true;
    QTest::newRow("just left") << -(grip - 1) << true;
    QTest::newRow("just right") << grip - 1 << true;
    QTest::newRow("too far left") << -(grip + 1) << false;
    QTest::newRow("too far right") << grip + 1 << false;
    QTest::newRow("mid column") << -70 << false;
  }
  void dividerAt() {
    QFETCH(int, offset);
    QFETCH(bool, onDivider);
    QCOMPARE(form1::string1()->DividerAt(DividerX(0) + offset), onDivider ? 0 : -1);
  }

  void noDividerLeftOfTheFirstColumn() {
    QCOMPARE(form1::string1()->DividerAt(0), -1);
    QCOMPARE(form1::string1()->DividerAt(1), -1);
    QCOMPARE(form1::string1()->DividerAt(DividerX(2) - 1), 2);  // the last column's right edge
  }

  // The pointer shows where a divider can be dragged.
  void thePointerMarksADivider() {
    QVERIFY(Header()->hasMouseTracking() || form1::string1()->horizontalHeader()->hasMouseTracking());
    QTest::mouseMove(Header(), QPoint(DividerX(0), 9));
    QCOMPARE(form1::string1()->horizontalHeader()->cursor().shape(), Qt::SplitHCursor);
    QTest::mouseMove(Header(), QPoint(60, 9));
    QCOMPARE(form1::string1()->horizontalHeader()->cursor().shape(), Qt::ArrowCursor);
  }

  // A left-button drag on a divider widens the column and opens no menu.
  void dragOnADividerResizes_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("by");
    QTest::newRow("artist wider") << 0 << 60;
    QTest::newRow("artist narrower") << 0 << -40;
    QTest::newRow("song wider") << 1 << 30;
    QTest::newRow("size wider") << 2 << 45;
  }
  void dragOnADividerResizes() {
    QFETCH(int, column);
    QFETCH(int, by);
    QSignalSpy presses(form1::string1(), &SongGrid::mousePressed);
    const int before = form1::string1()->columnWidth(column);
    const QPoint from(DividerX(column) - 1, 9);
    QTest::mousePress(Header(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Header(), from + QPoint(by / 2, 0));
    QTest::mouseMove(Header(), from + QPoint(by, 0));
    QTest::mouseRelease(Header(), Qt::LeftButton, Qt::NoModifier, from + QPoint(by, 0));
    QCOMPARE(form1::string1()->columnWidth(column), before + by);
    QCOMPARE(presses.count(), 0);
    QVERIFY(!form1::PopupMenu1()->isVisible());
  }

  // Everywhere else in the band, and with any other button on a divider, the
  // press is the sort menu's as before.
  void otherPressesOpenTheMenu_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("left, mid artist") << int(Qt::LeftButton) << 60 << 9;
    QTest::newRow("left, first pixel") << int(Qt::LeftButton) << 0 << 0;
    QTest::newRow("left, divider, below the header") << int(Qt::LeftButton) << 147 << 19;
    QTest::newRow("right, on a divider") << int(Qt::RightButton) << 147 << 9;
    QTest::newRow("middle, on a divider") << int(Qt::MiddleButton) << 147 << 9;
  }
  void otherPressesOpenTheMenu() {
    QFETCH(int, button);
    QFETCH(int, x);
    QFETCH(int, y);
    const int before = form1::string1()->columnWidth(0);
    // The band's Y counts from the grid's client area; the header starts there.
    QWidget* target = y < SongGrid::kRowHeight ? Header() : form1::string1()->viewport();
    const QPoint at = y < SongGrid::kRowHeight ? QPoint(x, y) : QPoint(x, y - SongGrid::kRowHeight);
    QTest::mousePress(target, Qt::MouseButton(button), Qt::NoModifier, at);
    QVERIFY(form1::PopupMenu1()->isVisible());
    form1::PopupMenu1()->hide();
    QTest::mouseRelease(target, Qt::MouseButton(button), Qt::NoModifier, at);
    QCOMPARE(form1::string1()->columnWidth(0), before);
  }

  // A double-click on a divider fits the column to every text it holds, the
  // header's included, also rows far below the first thousand.
  void doubleClickFitsTheColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("widest");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("others");  // every other row of the column
    QTest::newRow("long artist, last of 1500") << 0 << "David Bowie & The Spiders From Mars " << 1500 << "Abba ";
    QTest::newRow("long song, first") << 1 << " Heroes (Remastered 2017 Version)" << 1 << " SOS";
    QTest::newRow("big size") << 2 << "2500.00 Mb" << 700 << "1.00 Mb";
    QTest::newRow("header wider than the texts") << 1 << " a" << 3 << " b";
    QTest::newRow("non-ASCII") << 0 << QString::fromUtf8("Sigur Rós — Ágætis byrjun ") << 12 << "Abba ";
    QTest::newRow("CJK") << 0 << QString::fromUtf8("坂本龍一 坂本龍一 坂本龍一 ") << 9 << "Abba ";
    QTest::newRow("wide letters beat many narrow ones") << 1 << "WWWWWWWWWWWWWW" << 800 << "iiiiiiiiiiiiiiiiiiii";
  }
  void doubleClickFitsTheColumn() {
    QFETCH(int, column);
    QFETCH(QString, widest);
    QFETCH(int, at);
    QFETCH(QString, others);
    MainRow filler{"Abba ", " SOS", "1.00 Mb"};
    filler[column] = others.toStdString();
    std::vector<MainRow> rows(1500, filler);
    rows[at - 1][column] = widest.toStdString();
    FillMainTable(rows);
    SetWidths({40, 40, 40});
    const QPoint divider(DividerX(column) - 1, 9);
    QTest::mouseDClick(Header(), Qt::LeftButton, Qt::NoModifier, divider);
    const QString header = QString::fromStdString(Form1->List().Table().CellText(column, 0));
    const int fit = form1::string1()->columnWidth(column);
    const int qt = QtFit(header, {widest, others});
    QVERIFY2(fit >= qt && fit <= qt + 2, qPrintable(QString("%1 against Qt's %2").arg(fit).arg(qt)));
    QVERIFY(!form1::PopupMenu1()->isVisible());
    Form1->ClearButtonClick();
  }

  void longTextsEndInAnEllipsis() {
    QCOMPARE(form1::string1()->textElideMode(), Qt::ElideRight);
    QCOMPARE(form1::string1()->horizontalHeader()->textElideMode(), Qt::ElideRight);
    QCOMPARE(form1::string1()->wordWrap(), false);
  }

  // Dragged widths survive a new search's refill of the table.
  void widthsSurviveARefill() {
    SetWidths({200, 100, 70});
    FillMainTable({{"A", "B", "1.00 Mb"}});
    QCOMPARE(form1::string1()->columnWidth(0), 200);
    QCOMPARE(form1::string1()->columnWidth(2), 70);
    Form1->ClearButtonClick();
  }

  // Tab, Ctrl+Tab and their Shift forms leave the grid in the window's
  // keyboard order; the arrow keys still move between cells.
  void tabLeavesTheGrid_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("forward");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
  }
  void tabLeavesTheGrid() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, forward);
    FillMainTable({{"A", "a", "1.00 Mb"}, {"B", "b", "2.00 Mb"}});
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    SongGrid* grid = form1::string1();
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex().column(), 1);
    QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QWidget* expected = forward ? static_cast<QWidget*>(form1::dir1()) : form1::ExitButton();
    QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(grid->currentIndex().column(), 1);  // the cell stayed where it was
    Form1->ClearButtonClick();
  }

  void tabLeavesTheCompareGrids() {
    Form1->CompareButtonClick();
    QVERIFY(QTest::qWaitForWindowActive(Form3));
    form3::StringGrid1()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form3::StringGrid1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form3::StringGrid2());
    QTest::keyClick(form3::StringGrid2(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form3::LooseMatchBox());  // "Loose match", last in the order
    QTest::keyClick(form3::LooseMatchBox(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form3::Button1());
    form3::StringGrid2()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form3::StringGrid2(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form3::StringGrid1());
    QTest::keyClick(form3::StringGrid1(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form3::Button3());
    Form3->hide();
  }

  // What a drop carries: one local file, as its bytes; anything else, nothing.
  void droppedFile_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QByteArray>("path");  // empty: refused
    QTest::newRow("a list") << QList<QUrl>{QUrl::fromLocalFile("/home/me/my songs.txt")}
                            << QByteArray("/home/me/my songs.txt");
    QTest::newRow("UTF-8 name") << QList<QUrl>{QUrl::fromLocalFile(QString::fromUtf8("/m/Björk.txt"))}
                                << QByteArray("/m/Bj\xc3\xb6rk.txt");
    QTest::newRow("Latin-1 bytes") << QList<QUrl>{QUrl("file:///m/Bj%F6rk.txt")} << QByteArray("/m/Bj\xf6rk.txt");
    QTest::newRow("localhost") << QList<QUrl>{QUrl("file://localhost/m/a.txt")} << QByteArray("/m/a.txt");
    QTest::newRow("another host") << QList<QUrl>{QUrl("file://server/m/a.txt")} << QByteArray();
    QTest::newRow("web address") << QList<QUrl>{QUrl("https://example.org/a.txt")} << QByteArray();
    QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile("/a.txt"), QUrl::fromLocalFile("/b.txt")}
                               << QByteArray();
    QTest::newRow("nothing") << QList<QUrl>{} << QByteArray();
  }
  void droppedFile() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QByteArray, path);
    QMimeData mime;
    if (!urls.isEmpty()) mime.setUrls(urls);
    mime.setText("some text");
    const std::optional<QByteArray> dropped = SongGrid::DroppedFile(&mime);
    QCOMPARE(dropped.value_or(QByteArray()), path);
  }

  void theMainGridTakesNoDrops() {
    QVERIFY(!form1::string1()->viewport()->acceptDrops());
    QVERIFY(!form1::string1()->horizontalHeader()->viewport()->acceptDrops());
  }
};

QTEST_MAIN(SongGridTest)
#include "songgrid_test.moc"
