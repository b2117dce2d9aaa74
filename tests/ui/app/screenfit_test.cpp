// The four windows on a screen too small for their designed places: with
// every pixel doubled (QT_SCALE_FACTOR=2), a 1280 x 1024 screen is 640 x 512
// pixels to the program. A window that fits keeps its designed position; one
// that does not moves just enough to fit, frame and all.
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/look.h"

class ScreenFitTest : public QObject {
  Q_OBJECT

 private:
  static QString Shown(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }
  static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // Shows the window and checks where its frame stands.
  static void CheckShown(QWidget* window, QPoint designed, bool fits) {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY2(Available().contains(window->frameGeometry()), qPrintable(Shown(window->frameGeometry())));
    const QRect frame = window->frameGeometry();
    if (fits) {
      QCOMPARE(frame.topLeft(), designed);
    } else {
      QCOMPARE(frame.right(), Available().right());  // just enough, not more
      QCOMPARE(frame.top(), designed.y());
    }
  }

 private slots:
  void theScreenIsSmall() {
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    QCOMPARE(Available(), QRect(0, 0, 640, 512));
  }

  void fittedPosition_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("fitted");
    QTest::newRow("fits") << QRect(167, 124, 400, 300) << QPoint(167, 124);
    QTest::newRow("exactly fits") << QRect(240, 212, 400, 300) << QPoint(240, 212);
    QTest::newRow("off the right") << QRect(167, 124, 560, 390) << QPoint(80, 122);
    QTest::newRow("off the bottom") << QRect(10, 300, 300, 300) << QPoint(10, 212);
    QTest::newRow("off the left and top") << QRect(-20, -5, 300, 300) << QPoint(0, 0);
    QTest::newRow("wider than the area") << QRect(100, 10, 700, 100) << QPoint(0, 10);
    QTest::newRow("taller than the area") << QRect(100, 100, 100, 600) << QPoint(100, 0);
  }
  void fittedPosition() {
    QFETCH(QRect, frame);
    QFETCH(QPoint, fitted);
    QCOMPARE(FittedPosition(frame, QRect(0, 0, 640, 512)), fitted);
    // An area that does not start at the screen's corner, as beside a panel.
    QCOMPARE(FittedPosition(frame.translated(30, 40), QRect(30, 40, 640, 512)), fitted + QPoint(30, 40));
  }

  void windowsStayOnTheScreen() {
    CreateForms();
    CheckShown(Form1, {167, 124}, false);
    CheckShown(Form2, {250, 210}, true);
    CheckShown(Form3, {203, 122}, false);
    CheckShown(Form5, {318, 184}, true);
    // Sizes stay as designed.
    QCOMPARE(Form1->size(), QSize(556, 366));
    QCOMPARE(Form3->size(), QSize(571, 386));  // with the loose-match strip
  }

  // Where the user put a window, hid it and showed it again, it stays when it fits.
  void aMovedWindowStays() {
    Form2->hide();
    Form2->move(20, 30);
    Form2->show();
    QCoreApplication::processEvents();
    QCOMPARE(Form2->pos(), QPoint(20, 30));
    Form2->hide();
    Form2->move(600, 30);
    Form2->show();
    QTRY_COMPARE(Form2->frameGeometry().right(), Available().right());
    QCOMPARE(Form2->pos().y(), 30);
    DestroyForms();
  }
};

int main(int argc, char* argv[]) {
  // A 1280 x 1024 screen; the frame the offscreen platform draws counts.
  QTemporaryDir dir;
  QFile config(dir.filePath("screen.json"));
  if (!dir.isValid() || !config.open(QIODevice::WriteOnly)) return 1;
  config.write(R"({"windowFrameMargins": true, "screens": [{"name": "small", "x": 0, "y": 0,
                   "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  config.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  ScreenFitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "screenfit_test.moc"
