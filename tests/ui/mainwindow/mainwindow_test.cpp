// The main window as the user first meets it, Clear list, and the buttons
// that only move between windows.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/songgrid.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Puts n entries into the table the way a search leaves them.
  static void Fill(int n) {
    for (int i = 1; i <= n; ++i) {
      Form1->table.SetRowCount(i + 2);
      Form1->table.AddToRow(i, "Artist " + std::to_string(i) + " ");
      Form1->table.SetCellText(1, i, " Song");
      Form1->table.SetCellText(2, i, "1.00 Mb");
    }
    Form1->state.songCount = n;
    Form1->state.totalBytes = int64_t{n} * 1048576;
    TForm1::SetAutoSizeText(Form1->Label3, QString::number(n));
    TForm1::SetAutoSizeText(Form1->Label4, QString::number(n) + ".00 Mb");
    Form1->string1->TableChanged();
  }

 private slots:
  void initTestCase() {
    QVERIFY(ShowMainWindow());
  }
  void cleanupTestCase() { DestroyForms(); }

  void startsAsDesigned() {
    QCOMPARE(QApplication::applicationName(), QString("Tunevault"));
    QCOMPARE(Form1->windowTitle(), QString("Tunevault v2.05"));
    QCOMPARE(Form1->size(), QSize(556, 366));
    QCOMPARE(Form1->minimumSize(), QSize(556, 366));  // it opens at its least size, and grows
    QVERIFY(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form5->isVisible());

    const tunevault::SongTable& table = Form1->table;
    QCOMPARE(table.RowCount(), 2);
    QCOMPARE(table.CellText(0, 0), std::string("Artist/Group"));
    QCOMPARE(table.CellText(1, 0), std::string("Songname"));
    QCOMPARE(table.CellText(2, 0), std::string("Size"));
    for (int col = 0; col < 3; ++col) QCOMPARE(table.CellText(col, 1), std::string());
    QCOMPARE(Form1->string1->model()->rowCount(), 1);  // the one blank row below the header
    QCOMPARE(Form1->string1->model()->headerData(2, Qt::Horizontal).toString(), QString("Size"));
    QCOMPARE(Form1->string1->columnWidth(0), 147);
    // The size column takes what it needs beyond its designed 55 pixels to
    // show every size text whole from the room beside the columns and from
    // the song column (growingwindows_test).
    QVERIFY(Form1->string1->columnWidth(2) >= 55);
    QVERIFY(Form1->string1->columnWidth(1) >= 150);
    QVERIFY(Form1->string1->columnWidth(1) <= 168);

    QCOMPARE(Form1->state.songCount, 0);
    QCOMPARE(Form1->state.totalBytes, int64_t{0});
    QCOMPARE(Form1->Label2->text(), QString("Files : "));
    QCOMPARE(Form1->Label3->text(), QString());
    QCOMPARE(Form1->Label5->text(), QString("Total Size :"));
    QCOMPARE(Form1->Label4->text(), QString("0"));
    QVERIFY(!Form1->CheckBox1->isChecked());
    QVERIFY(!Form1->CheckBox2->isChecked());
    QCOMPARE(Form1->CheckBox2->toolTip(), QString("Shows from where the songs are"));
  }

  void controlsStandWhereDesigned_data() {
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Sub-dirs") << static_cast<QWidget*>(Form1->CheckBox1) << QRect(8, 240, 81, 25) << "Sub-dirs";
    QTest::newRow("Info") << static_cast<QWidget*>(Form1->CheckBox2) << QRect(88, 240, 65, 25) << "Info";
    QTest::newRow("Search") << static_cast<QWidget*>(Form1->searchButton) << QRect(8, 272, 65, 25) << "Search";
    QTest::newRow("Clear") << static_cast<QWidget*>(Form1->ClearButton) << QRect(80, 272, 65, 25) << "Clear list";
    QTest::newRow("Save") << static_cast<QWidget*>(Form1->SaveButton) << QRect(8, 304, 65, 25) << "Save List";
    QTest::newRow("Compare") << static_cast<QWidget*>(Form1->CompareButton) << QRect(80, 304, 65, 25) << "Compare";
    QTest::newRow("About") << static_cast<QWidget*>(Form1->AboutButton) << QRect(8, 336, 65, 25) << "About";
    QTest::newRow("Exit") << static_cast<QWidget*>(Form1->ExitButton) << QRect(80, 336, 65, 25) << "Exit";
    QTest::newRow("grid") << static_cast<QWidget*>(Form1->string1) << QRect(160, 0, 393, 329) << "";
  }
  void controlsStandWhereDesigned() {
    QFETCH(QWidget*, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), text);
  }

  void tabOrderFollowsTheDesign() {
    QWidget* expected[] = {Form1->CheckBox1,     Form1->searchButton, Form1->ClearButton, Form1->SaveButton,
                           Form1->CompareButton, Form1->AboutButton,  Form1->ExitButton,  Form1->string1};
    QWidget* at = Form1->CheckBox1;
    for (size_t i = 1; i < std::size(expected); ++i) {
      at = at->nextInFocusChain();
      while (at->focusPolicy() == Qt::NoFocus || !at->isVisibleTo(Form1)) at = at->nextInFocusChain();
      QCOMPARE(at, expected[i]);
    }
  }

  void clearListOnAnEmptyTable() {
    Form1->ClearButton->click();
    QCOMPARE(Form1->table.RowCount(), 2);
    QCOMPARE(Form1->state.songCount, 0);
    QCOMPARE(Form1->Label3->text(), QString());
    QCOMPARE(Form1->Label4->text(), QString());  // Clear list empties the total instead of showing 0
    QCOMPARE(Form1->table.CellText(0, 0), std::string("Artist/Group"));
  }

  void clearListOnAFilledTable() {
    Fill(4);
    Form1->state.artistWidth = 9;
    Form1->state.foundAny = false;
    Form1->ClearButton->click();
    QCOMPARE(Form1->state.songCount, 0);
    QCOMPARE(Form1->state.totalBytes, int64_t{0});
    QCOMPARE(Form1->state.artistWidth, 9);  // Clear list leaves the artist width alone
    QCOMPARE(Form1->table.RowCount(), 2);
    QCOMPARE(Form1->string1->model()->rowCount(), 1);
    for (int row = 1; row <= 5; ++row)
      for (int col = 0; col < 3; ++col) QCOMPARE(Form1->table.CellText(col, row), std::string());
    QCOMPARE(Form1->table.CellText(2, 0), std::string("Size"));  // the header stays
    QCOMPARE(Form1->Label3->text(), QString());
    QCOMPARE(Form1->Label4->text(), QString());
    QCOMPARE(Form1->Label3->width(), 0);  // the count label shrinks with its text
  }

  void aboutTwiceGivesOneWindowInFront() {
    const qsizetype windows = QApplication::topLevelWidgets().size();
    Form1->AboutButton->click();
    Form1->AboutButton->click();
    QVERIFY(Form2->isVisible());
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QVERIFY(!Form2->isModal());
    QVERIFY(Form1->isEnabled());
    const QPoint where = Form2->pos();
    Form2->Button1->click();
    QVERIFY(!Form2->isVisible());
    Form1->AboutButton->click();
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->pos(), where);
    Form2->Button1->click();
  }

  void compareShowsTheCompareWindow() {
    Form1->CompareButton->click();
    QVERIFY(Form3->isVisible());
    Form1->CompareButton->click();
    QVERIFY(Form3->isVisible());
    Form3->close();
    QVERIFY(!Form3->isVisible());
  }

  // Exit must end the event loop whatever other window is open; run a loop
  // and see Exit end it with code 0.
  void exitEndsTheEventLoop() {
    Form1->AboutButton->click();
    QTimer::singleShot(0, Form1->ExitButton, &QPushButton::click);
    QTimer::singleShot(5000, [] { QApplication::exit(99); });  // fails the test instead of hanging
    QCOMPARE(QApplication::exec(), 0);
    Form2->hide();
  }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
