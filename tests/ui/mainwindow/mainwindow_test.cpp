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
  // A list of n entries the way a search leaves them, saved once, so that
  // its artist width is that of "Artist n ".
  tunevault::MainList Saved(int n) {
    tunevault::MainList list;
    for (int i = 1; i <= n; ++i) list.Add("Artist " + std::to_string(i) + " ", " Song", 1048576);
    if (!list.Save(dir_.filePath("saved.txt").toStdString(), "").ok())
      qFatal("cannot save in %s", qPrintable(dir_.path()));
    return list;
  }

  QTemporaryDir dir_;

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

    const tunevault::SongTable& table = Form1->List().Table();
    QCOMPARE(table.RowCount(), 2);
    QCOMPARE(table.CellText(0, 0), std::string("Artist/Group"));
    QCOMPARE(table.CellText(1, 0), std::string("Songname"));
    QCOMPARE(table.CellText(2, 0), std::string("Size"));
    for (int col = 0; col < 3; ++col) QCOMPARE(table.CellText(col, 1), std::string());
    QCOMPARE(form1::string1()->model()->rowCount(), 1);  // the one blank row below the header
    QCOMPARE(form1::string1()->model()->headerData(2, Qt::Horizontal).toString(), QString("Size"));
    QCOMPARE(form1::string1()->columnWidth(0), 147);
    // The size column takes what it needs beyond its designed 55 pixels to
    // show every size text whole from the room beside the columns and from
    // the song column (growingwindows_test).
    QVERIFY(form1::string1()->columnWidth(2) >= 55);
    QVERIFY(form1::string1()->columnWidth(1) >= 150);
    QVERIFY(form1::string1()->columnWidth(1) <= 168);

    QCOMPARE(Form1->List().SongCount(), 0);
    QCOMPARE(Form1->List().TotalBytes(), int64_t{0});
    QCOMPARE(form1::Label2()->text(), QString("Files : "));
    QCOMPARE(form1::Label3()->text(), QString());
    QCOMPARE(form1::Label5()->text(), QString("Total Size :"));
    QCOMPARE(form1::Label4()->text(), QString("0"));
    QVERIFY(!form1::CheckBox1()->isChecked());
    QVERIFY(!form1::CheckBox2()->isChecked());
    QCOMPARE(form1::CheckBox2()->toolTip(), QString("Shows from where the songs are"));
  }

  void controlsStandWhereDesigned_data() {
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Sub-dirs") << static_cast<QWidget*>(form1::CheckBox1()) << QRect(8, 240, 81, 25) << "Sub-dirs";
    QTest::newRow("Info") << static_cast<QWidget*>(form1::CheckBox2()) << QRect(88, 240, 65, 25) << "Info";
    QTest::newRow("Search") << static_cast<QWidget*>(form1::searchButton()) << QRect(8, 272, 65, 25) << "Search";
    QTest::newRow("Clear") << static_cast<QWidget*>(form1::ClearButton()) << QRect(80, 272, 65, 25) << "Clear list";
    QTest::newRow("Save") << static_cast<QWidget*>(form1::SaveButton()) << QRect(8, 304, 65, 25) << "Save List";
    QTest::newRow("Compare") << static_cast<QWidget*>(form1::CompareButton()) << QRect(80, 304, 65, 25) << "Compare";
    QTest::newRow("About") << static_cast<QWidget*>(form1::AboutButton()) << QRect(8, 336, 65, 25) << "About";
    QTest::newRow("Exit") << static_cast<QWidget*>(form1::ExitButton()) << QRect(80, 336, 65, 25) << "Exit";
    QTest::newRow("grid") << static_cast<QWidget*>(form1::string1()) << QRect(160, 0, 393, 329) << "";
  }
  void controlsStandWhereDesigned() {
    QFETCH(QWidget*, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), text);
  }

  void tabOrderFollowsTheDesign() {
    QWidget* expected[] = {form1::CheckBox1(),     form1::searchButton(), form1::ClearButton(), form1::SaveButton(),
                           form1::CompareButton(), form1::AboutButton(),  form1::ExitButton(),  form1::string1()};
    QWidget* at = form1::CheckBox1();
    for (size_t i = 1; i < std::size(expected); ++i) {
      at = at->nextInFocusChain();
      while (at->focusPolicy() == Qt::NoFocus || !at->isVisibleTo(Form1)) at = at->nextInFocusChain();
      QCOMPARE(at, expected[i]);
    }
  }

  void clearListOnAnEmptyTable() {
    form1::ClearButton()->click();
    QCOMPARE(Form1->List().Table().RowCount(), 2);
    QCOMPARE(Form1->List().SongCount(), 0);
    QCOMPARE(form1::Label3()->text(), QString());
    QCOMPARE(form1::Label4()->text(), QString());  // Clear list empties the total instead of showing 0
    QCOMPARE(Form1->List().Table().CellText(0, 0), std::string("Artist/Group"));
  }

  void clearListOnAFilledTable() {
    Form1->ShowList(Saved(4));
    QCOMPARE(Form1->List().ArtistWidth(), 9);
    QCOMPARE(form1::Label3()->text(), QString("4"));
    QCOMPARE(form1::Label4()->text(), QString("4.00 Mb"));
    QCOMPARE(form1::string1()->model()->rowCount(), 5);
    form1::ClearButton()->click();
    QCOMPARE(Form1->List().SongCount(), 0);
    QCOMPARE(Form1->List().TotalBytes(), int64_t{0});
    QCOMPARE(Form1->List().ArtistWidth(), 9);  // Clear list leaves the artist width alone
    QCOMPARE(Form1->List().Table().RowCount(), 2);
    QCOMPARE(form1::string1()->model()->rowCount(), 1);
    for (int row = 1; row <= 5; ++row)
      for (int col = 0; col < 3; ++col) QCOMPARE(Form1->List().Table().CellText(col, row), std::string());
    QCOMPARE(Form1->List().Table().CellText(2, 0), std::string("Size"));  // the header stays
    QCOMPARE(form1::Label3()->text(), QString());
    QCOMPARE(form1::Label4()->text(), QString());
    QCOMPARE(form1::Label3()->width(), 0);  // the count label shrinks with its text
  }

  void aboutTwiceGivesOneWindowInFront() {
    const qsizetype windows = QApplication::topLevelWidgets().size();
    form1::AboutButton()->click();
    form1::AboutButton()->click();
    QVERIFY(Form2->isVisible());
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QVERIFY(!Form2->isModal());
    QVERIFY(Form1->isEnabled());
    const QPoint where = Form2->pos();
    form2::Button1()->click();
    QVERIFY(!Form2->isVisible());
    form1::AboutButton()->click();
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->pos(), where);
    form2::Button1()->click();
  }

  void compareShowsTheCompareWindow() {
    form1::CompareButton()->click();
    QVERIFY(Form3->isVisible());
    form1::CompareButton()->click();
    QVERIFY(Form3->isVisible());
    Form3->close();
    QVERIFY(!Form3->isVisible());
  }

  // Exit must end the event loop whatever other window is open; run a loop
  // and see Exit end it with code 0.
  void exitEndsTheEventLoop() {
    form1::AboutButton()->click();
    QTimer::singleShot(0, form1::ExitButton(), &QPushButton::click);
    QTimer::singleShot(5000, [] { QApplication::exit(99); });  // fails the test instead of hanging
    QCOMPARE(QApplication::exec(), 0);
    Form2->hide();
  }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
