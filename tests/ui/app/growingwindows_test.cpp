// The main and the compare window made larger than designed: the grids and
// the folder list take the new room, every other control keeps its distance
// to the window corner it stands nearest, and back at the designed size
// everything stands where it stood. Also what the designed size must show
// (every size text whole) and a press on Search that was meant for Stop.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <map>
#include <vector>

#include "tests/scan/fixturetree.h"
#include "tests/ui/mainwindow/windowsearch.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/pairswindow.h"
#include "ui/comparewindow/tform3.h"
#include "ui/groupwindow/groupwindow.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/songgrid.h"

namespace {

// The window's own controls (not those inside a grid or a list), by object.
std::vector<QWidget*> Controls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) controls.push_back(child);  // not the sort menu
  return controls;
}

std::map<QWidget*, QRect> Geometries(QWidget* window) {
  std::map<QWidget*, QRect> geometries;
  for (QWidget* control : Controls(window)) geometries[control] = control->geometry();
  return geometries;
}

QString Name(QWidget* control) {
  return QString("%1 %2").arg(control->metaObject()->className(), control->objectName());
}

// The vector from the window corner nearest to the control's centre to the
// same corner of the control.
QPoint FromNearestCorner(const QRect& control, QSize window, QPoint* corner = nullptr) {
  const bool right = control.center().x() * 2 > window.width();
  const bool bottom = control.center().y() * 2 > window.height();
  const QPoint windowCorner(right ? window.width() : 0, bottom ? window.height() : 0);
  const QPoint own(right ? control.right() + 1 : control.left(), bottom ? control.bottom() + 1 : control.top());
  if (corner != nullptr) *corner = windowCorner;
  return own - windowCorner;
}

// Where the column titles' texts stand on the header, in the header's
// coordinates, and the find field.
std::vector<QRect> TitleRects(SongGrid* grid) {
  QHeaderView* header = grid->horizontalHeader();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const QFontMetrics metrics(header->font());
  std::vector<QRect> titles;
  for (int col = 0; col < grid->model()->columnCount(); ++col) {
    const QString title = grid->model()->headerData(col, Qt::Horizontal).toString();
    const int start = header->sectionViewportPosition(col) + header->viewport()->x();
    titles.emplace_back(start, 0, 2 * margin + metrics.horizontalAdvance(title), header->height());
  }
  return titles;
}

// The find field covers no column title.
bool FindFieldClearOfTitles(SongGrid* grid) {
  const QRect field = grid->findField()->geometry();
  for (const QRect& title : TitleRects(grid))
    if (field.intersects(title)) {
      qWarning("the find field %d..%d covers a title at %d..%d", field.left(), field.right(), title.left(),
               title.right());
      return false;
    }
  return field.width() >= 40;
}

QList<int> Widths(SongGrid* grid) {
  QList<int> widths;
  for (int col = 0; col < grid->model()->columnCount(); ++col) widths.append(grid->columnWidth(col));
  return widths;
}

void Resize(QWidget* window, QSize size) {
  window->resize(size);
  QTRY_COMPARE(window->size(), size);
}

}  // namespace

class GrowingWindowsTest : public QObject {
  Q_OBJECT

 private:
  FixtureTree tree_;

  // Grows `window` by `growth`, checks what moved and what did not against
  // `designed`, and brings it back.
  void CheckGrown(QWidget* window, QSize growth, const std::vector<QWidget*>& growing) {
    const QSize designedSize = window->size();
    const std::map<QWidget*, QRect> designed = Geometries(window);
    Resize(window, designedSize + growth);
    for (QWidget* control : Controls(window)) {
      if (std::find(growing.begin(), growing.end(), control) != growing.end()) continue;
      const QRect was = designed.at(control);
      QCOMPARE(FromNearestCorner(control->geometry(), window->size()), FromNearestCorner(was, designedSize));
      // Only a control along the whole bottom widens; none gets taller.
      QCOMPARE(control->height(), was.height());
      if (control->width() != was.width()) {
        QVERIFY2(was.left() <= 4 || was.width() > designedSize.width() / 2, qPrintable(Name(control)));
        QCOMPARE(control->width(), was.width() + growth.width());
      }
    }
    Resize(window, designedSize);
    QVERIFY(Geometries(window) == designed);
  }

 private slots:
  void initTestCase() {
    QVERIFY(ShowMainWindow());
    tree_.File("music/Abba - SOS.mp3", 131072);
    tree_.File("music/Cora - Paper Moon.mp3", 5000000);
  }
  void cleanupTestCase() { DestroyForms(); }

  void bothWindowsGrowAndHaveTheirDesignedSizeAsTheLeast() {
    for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form3}) {
      QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
      QCOMPARE(window->minimumSize(), window->size());
      QCOMPARE(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }
    QCOMPARE(Form1->size(), QSize(556, 366));
    QCOMPARE(Form3->size(), QSize(571, 386));
  }

  void theMainWindowGrows_data() {
    QTest::addColumn<QSize>("growth");
    QTest::newRow("wider") << QSize(300, 0);
    QTest::newRow("taller") << QSize(0, 250);
    QTest::newRow("both, odd") << QSize(237, 151);
    QTest::newRow("a pixel") << QSize(1, 1);
  }
  void theMainWindowGrows() {
    QFETCH(QSize, growth);
    const QRect grid = form1::string1()->geometry();
    const QRect folders = form1::dir1()->geometry();
    Resize(Form1, QSize(556, 366) + growth);
    QCOMPARE(form1::string1()->geometry(), grid.adjusted(0, 0, growth.width(), growth.height()));
    QCOMPARE(form1::dir1()->geometry(), folders.adjusted(0, 0, 0, growth.height()));
    Resize(Form1, {556, 366});
    CheckGrown(Form1, growth, {form1::string1(), form1::dir1()});
  }

  void theTotalKeepsToTheRightEdgeAndStillShowsWhole() {
    Resize(Form1, {556 + 120, 366 + 40});
    TForm1::SetAutoSizeText(form1::Label4(), "2508.22 Mb");
    QCOMPARE(form1::Label4()->pos(), QPoint(473 + 120, 344 + 40));
    QCOMPARE(form1::Label5()->pos(), QPoint(392 + 120, 344 + 40));
    TForm1::SetAutoSizeText(form1::Label4(), "99999999.99 Mb");
    QVERIFY(form1::Label4()->geometry().right() < Form1->width());
    QCOMPARE(form1::Label4()->x() - form1::Label5()->x(), 473 - 392);
    Resize(Form1, {556, 366});
    QVERIFY(form1::Label4()->geometry().right() < Form1->width());
    TForm1::SetAutoSizeText(form1::Label4(), "0");
    QCOMPARE(form1::Label4()->pos(), QPoint(473, 344));
  }

  void theCompareWindowGrows_data() {
    QTest::addColumn<QSize>("growth");
    QTest::newRow("wider") << QSize(300, 0);
    QTest::newRow("wider, odd") << QSize(301, 0);
    QTest::newRow("both") << QSize(237, 151);
  }
  void theCompareWindowGrows() {
    QFETCH(QSize, growth);
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    const QRect own = form3::StringGrid1()->geometry();
    const QRect friends = form3::StringGrid2()->geometry();
    Resize(Form3, QSize(571, 386) + growth);
    // The grids share the new room: equal to a pixel, the gap between them
    // and the edges as designed.
    const QRect ownNow = form3::StringGrid1()->geometry();
    const QRect friendsNow = form3::StringGrid2()->geometry();
    QVERIFY(std::abs(ownNow.width() - friendsNow.width()) <= 1);
    QCOMPARE(ownNow.width() + friendsNow.width(), own.width() + friends.width() + growth.width());
    QCOMPARE(friendsNow.left() - ownNow.right(), friends.left() - own.right());
    QCOMPARE(ownNow.topLeft(), own.topLeft());
    QCOMPARE(Form3->width() - friendsNow.right(), 571 - friends.right());
    QCOMPARE(ownNow.height(), own.height() + growth.height());
    QCOMPARE(friendsNow.height(), friends.height() + growth.height());
    Resize(Form3, {571, 386});
    CheckGrown(Form3, growth, {form3::StringGrid1(), form3::StringGrid2()});
    Form3->hide();
  }

  // Made wider, the artist and song columns share the new room in
  // proportion to their widths and the size column keeps its own; back at
  // the designed size every column has its designed width again.
  void theMainGridsColumnsShareTheGrowth_data() {
    QTest::addColumn<int>("growth");
    QTest::newRow("wider") << 400;
    QTest::newRow("odd") << 237;
    QTest::newRow("a pixel") << 1;
  }
  void theMainGridsColumnsShareTheGrowth() {
    QFETCH(int, growth);
    SongGrid* grid = form1::string1();
    const QList<int> designed = Widths(grid);
    QCOMPARE(designed[0], 147);
    Resize(Form1, {556 + growth, 366});
    const QList<int> grown = Widths(grid);
    QCOMPARE(grown[2], designed[2]);
    QCOMPARE(grown[0] + grown[1], designed[0] + designed[1] + growth);
    QVERIFY(std::abs(grown[0] - designed[0] - growth * designed[0] / (designed[0] + designed[1])) <= 1);
    QVERIFY(FindFieldClearOfTitles(grid));
    Resize(Form1, {556, 366});
    QCOMPARE(Widths(grid), designed);
  }

  // A divider dragged in a grown window sets the widths that later growth
  // is shared from.
  void aDraggedDividerIsKept() {
    SongGrid* grid = form1::string1();
    const QList<int> designed = Widths(grid);
    Resize(Form1, {556 + 200, 366});
    QHeaderView* header = grid->horizontalHeader();
    const int divider = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, {divider, 9});
    QTest::mouseMove(header->viewport(), {divider - 60, 9});
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, {divider - 60, 9});
    QTest::qWait(10);
    const int dragged = grid->columnWidth(0);
    QVERIFY(dragged < designed[0] + 100);
    Resize(Form1, {556 + 300, 366});
    QVERIFY(grid->columnWidth(0) > dragged);
    QCOMPARE(grid->columnWidth(2), designed[2]);
    Resize(Form1, {556 + 200, 366});
    QCOMPARE(grid->columnWidth(0), dragged);
    // Taken back to the designed widths for the tests that follow.
    Resize(Form1, {556, 366});
    for (int col = 0; col < 3; ++col) grid->setColumnWidth(col, designed[col]);
    grid->AnchorWidths();
  }

  // Each side's columns grow with the compare window, with one list and
  // with several (three columns); the find field covers no title at the
  // designed size nor grown.
  void theCompareGridsColumnsShareTheGrowth() {
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    for (SongGrid* grid : {form3::StringGrid1(), form3::StringGrid2()}) QVERIFY(FindFieldClearOfTitles(grid));
    QCOMPARE(Widths(form3::StringGrid1()), QList<int>({142, 118}));
    QCOMPARE(Widths(form3::StringGrid2()), QList<int>({129, 130}));
    Resize(Form3, {571 + 300, 386});
    for (SongGrid* grid : {form3::StringGrid1(), form3::StringGrid2()}) {
      QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1), 260 - (grid == form3::StringGrid2() ? 1 : 0) + 150);
      QVERIFY(FindFieldClearOfTitles(grid));
    }
    Resize(Form3, {571, 386});
    QCOMPARE(Widths(form3::StringGrid1()), QList<int>({142, 118}));

    const QString first = QString::fromStdString(tree_.Path("one.txt")), second = QString::fromStdString(tree_.Path("two.txt"));
    for (const QString& path : {first, second}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("Abba          SOS\r\n\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n"
                 "**                           **\r\n** Do not remove this info ! **\r\n**4\r\n");
    }
    Form3->OpenOwnLists({first.toStdString(), second.toStdString()});
    QCOMPARE(form3::StringGrid1()->model()->columnCount(), 3);
    const QList<int> listed = Widths(form3::StringGrid1());
    QVERIFY(FindFieldClearOfTitles(form3::StringGrid1()));
    Resize(Form3, {571 + 300, 386});
    QCOMPARE(Widths(form3::StringGrid1())[0] + Widths(form3::StringGrid1())[1] + Widths(form3::StringGrid1())[2],
             listed[0] + listed[1] + listed[2] + 150);
    QVERIFY(FindFieldClearOfTitles(form3::StringGrid1()));
    Resize(Form3, {571, 386});
    QCOMPARE(Widths(form3::StringGrid1()), listed);
    form3::Button4()->click();
    QCOMPARE(Widths(form3::StringGrid1()), QList<int>({142, 118}));
    Form3->hide();
  }

  // The views over the compare window grow too: the grid takes the room
  // and its columns share it.
  void theViewsOverTheCompareWindowGrow() {
    PairsWindow* view = form3::DoublesView();
    tunevault::TextTable table({"Artist/Group", "Songname", "Location"});
    table.AddRow({"Abba", "SOS", "one"});
    view->ShowTable("Doubles", "1 song", std::move(table), {200, 200, 140});
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const QSize least = view->size();
    QCOMPARE(view->minimumSize(), least);
    const QList<int> widths = Widths(GridOf(view));
    Resize(view, least + QSize(300, 200));
    QCOMPARE(GridOf(view)->width(), least.width() + 300);
    QCOMPARE(GridOf(view)->height() + GridOf(view)->y(), least.height() + 200);
    QCOMPARE(Widths(GridOf(view))[0] + Widths(GridOf(view))[1] + Widths(GridOf(view))[2], widths[0] + widths[1] + widths[2] + 300);
    QVERIFY(FindFieldClearOfTitles(GridOf(view)));
    Resize(view, least);
    QCOMPARE(Widths(GridOf(view)), widths);
    view->hide();

    GroupWindow* group = form3::GroupView();
    const QString first = QString::fromStdString(tree_.Path("one.txt"));
    QVERIFY(group->OpenPeople({{first.toStdString()}}, false));
    QVERIFY(QTest::qWaitForWindowExposed(group));
    const QList<int> groupWidths = Widths(GridOf(group));
    Resize(group, group->size() + QSize(200, 0));
    QCOMPARE(Widths(GridOf(group))[0] + Widths(GridOf(group))[1], groupWidths[0] + groupWidths[1] + 200);
    QCOMPARE(Widths(GridOf(group))[2], groupWidths[2]);
    group->hide();
  }

  void maximisedAndBack() {
    const std::map<QWidget*, QRect> designed = Geometries(Form1);
    Form1->showMaximized();
    QTRY_VERIFY(Form1->width() > 556);
    QVERIFY(form1::string1()->width() > 393);
    QCOMPARE(form1::searchButton()->geometry().bottomLeft() - QPoint(0, Form1->height()),
             QRect(8, 272, 65, 25).bottomLeft() - QPoint(0, 366));
    Form1->showNormal();
    QTRY_COMPARE(Form1->size(), QSize(556, 366));
    QVERIFY(Geometries(Form1) == designed);
  }

  // Every size text of a file under 10,000 MB shows whole in the size column
  // at the designed size, and the three columns still fit beside the
  // vertical scroll bar, so no horizontal one is needed.
  void everySizeTextShowsWhole() {
    SongGrid* grid = form1::string1();
    std::vector<MainRow> rows;
    for (int i = 0; i < 60; ++i) rows.push_back({"Artist ", " Song", "1.00 Mb"});
    QStringList sizes = {"0.00 Mb", "9.99 Mb", "10.60 Mb", "123.45 Mb", "9999.99 Mb"};
    for (char digit = '0'; digit <= '9'; ++digit)
      sizes << QString(4, QChar(digit)) + '.' + QString(2, QChar(digit)) + " Mb";
    // The list shows those a size can have; the widest digit four times
    // over ("0000.00 Mb") is what the column is made wide enough for.
    for (int i = 0; i < 5; ++i) rows[static_cast<size_t>(i)][2] = sizes[i].toStdString();
    for (char digit = '1'; digit <= '9'; ++digit)
      rows[static_cast<size_t>(5 + digit - '1')][2] = std::string(4, digit) + '.' + std::string(2, digit) + " Mb";
    FillMainTable(rows);
    QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
    const QFontMetricsF metrics(grid->font());
    for (const QString& size : sizes) {
      const qreal ink = std::max(metrics.horizontalAdvance(size), metrics.boundingRect(size).right());
      QVERIFY2(ink <= grid->TextRoom(grid->columnWidth(2)), qPrintable(size));
    }
    QCOMPARE(grid->columnWidth(0), 147);
    QVERIFY(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2) <= grid->viewport()->width());
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    Form1->ClearButtonClick();
  }

  // A press on Search just after a search ended by itself is the Stop it
  // was meant to be; a press later starts a search as usual.
  void aPressJustAfterTheEndIsTheStopItWasMeantToBe() {
    Form1->ClearButtonClick();
    form1::OpenFolder(tree_.Path("music"));
    QVERIFY(SearchAndWait(Form1));
    QCOMPARE(Form1->List().SongCount(), 2);
    QSignalSpy resets(form1::string1()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy finished(Form1, &TForm1::searchFinished);
    const bool inGrace = Form1->InStopGrace();
    QTest::mouseClick(form1::searchButton(), Qt::LeftButton);
    if (!inGrace) QSKIP("the test was held up longer than the grace after the search");
    QVERIFY(!Form1->Searching());
    QCOMPARE(form1::searchButton()->text(), QString("Search"));
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(Form1->List().SongCount(), 2);

    QTest::qWait(static_cast<int>(TForm1::kStopGrace.count()) + 50);
    QVERIFY(!Form1->InStopGrace());
    QTest::mouseClick(form1::searchButton(), Qt::LeftButton);
    QVERIFY(Form1->Searching() || finished.count() == 1);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(Form1->List().SongCount(), 4);  // a search of its own, adding to the list
    Form1->ClearButtonClick();
  }
};

QTEST_MAIN(GrowingWindowsTest)
#include "growingwindows_test.moc"
