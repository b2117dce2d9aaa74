// What the main window must show whole: the status line under the grid with
// any count and total up to 99,999,999.99 Mb, and the keyboard focus mark on
// its navy check boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>
#include <cmath>

#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/drivelist.h"

namespace {

int TextWidth(const QLabel* label) {
  return static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
}

// The pixels on the edge of `rect` in `image` that are nearly white.
int WhiteOnTheEdge(const QImage& image, const QRect& rect) {
  int white = 0;
  for (int x = rect.left(); x <= rect.right(); ++x)
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const bool edge = x == rect.left() || x == rect.right() || y == rect.top() || y == rect.bottom();
      if (edge && image.rect().contains(x, y) && QColor(image.pixel(x, y)).lightness() > 200) ++white;
    }
  return white;
}

QRect FocusRect(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  option.iconSize = box->iconSize();
  return box->style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, box);
}

}  // namespace

class MainWindowLookTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    CreateForms();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
  }
  void cleanupTestCase() { DestroyForms(); }

  void theTotalShowsWhole_data() {
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("count");
    QTest::newRow("start") << "0" << "";
    QTest::newRow("a few songs") << "3.45 Mb" << "1";
    QTest::newRow("a disk") << "2508.22 Mb" << "530";
    QTest::newRow("two searches of a big disk") << "17830.32 Mb" << "4121";
    QTest::newRow("the largest") << "99999999.99 Mb" << "99999999";
    QTest::newRow("cleared") << "" << "";
  }
  void theTotalShowsWhole() {
    QFETCH(QString, total);
    QFETCH(QString, count);
    TForm1::SetAutoSizeText(form1::Label3(), count);
    TForm1::SetAutoSizeText(form1::Label4(), total);
    QLabel* const labels[] = {form1::Label2(), form1::Label3(), form1::Label5(), form1::Label4()};
    for (QLabel* label : labels) {
      QVERIFY2(label->width() >= TextWidth(label), qPrintable(label->text()));
      QVERIFY2(label->geometry().right() < Form1->width(), qPrintable(label->text()));
      QCOMPARE(label->y(), 344);
    }
    // No text runs into the next label.
    for (int i = 1; i < 4; ++i)
      QVERIFY2(labels[i - 1]->x() + TextWidth(labels[i - 1]) <= labels[i]->x(), qPrintable(labels[i]->text()));
    // The labels sit where they were laid out unless the total needs the room.
    const bool fits = 473 + TextWidth(form1::Label4()) <= Form1->width();
    QCOMPARE(form1::Label4()->x() == 473, fits);
    QCOMPARE(form1::Label5()->x() == 392, fits);
    QCOMPARE(form1::Label4()->x() - form1::Label5()->x(), 473 - 392);
    QCOMPARE(form1::Label3()->x(), 211);
    QCOMPARE(form1::Label2()->x(), 168);
  }

  void clearListPutsTheTotalBack() {
    TForm1::SetAutoSizeText(form1::Label4(), "99999999.99 Mb");
    QVERIFY(form1::Label4()->x() < 473);
    Form1->ClearButtonClick();
    QCOMPARE(form1::Label4()->x(), 473);
    QCOMPARE(form1::Label5()->x(), 392);
  }

  // Tabbing onto a check box draws a mark that shows on navy; the mouse
  // leaves none, as on every other control.
  void checkBoxesShowTheirFocus_data() {
    QTest::addColumn<QCheckBox*>("box");
    QTest::newRow("Sub-dirs") << form1::CheckBox1();
    QTest::newRow("Info") << form1::CheckBox2();
  }
  void checkBoxesShowTheirFocus() {
    QFETCH(QCheckBox*, box);
    Form1->setAttribute(Qt::WA_KeyboardFocusChange, false);
    box->setFocus(Qt::MouseFocusReason);
    const QImage byMouse = box->grab().toImage();
    form1::drive1()->setFocus(Qt::OtherFocusReason);
    QWidget* at = form1::drive1();
    while (QApplication::focusWidget() != box) {
      QTest::keyClick(at, Qt::Key_Tab);
      QVERIFY(QApplication::focusWidget() != at);
      at = QApplication::focusWidget();
    }
    const QImage byKeyboard = box->grab().toImage();
    box->clearFocus();
    const QImage unfocused = box->grab().toImage();
    // A dotted frame: one pixel in three of its edge is white.
    const QRect mark = FocusRect(box);
    const int edge = 2 * (mark.width() + mark.height());
    const int white = WhiteOnTheEdge(byKeyboard, mark);
    QVERIFY2(white > edge / 4, qPrintable(QString("%1 of %2").arg(white).arg(edge)));
    QCOMPARE(WhiteOnTheEdge(byMouse, mark), WhiteOnTheEdge(unfocused, mark));
    QVERIFY(WhiteOnTheEdge(unfocused, mark) < edge / 10);
    // The box keeps its colours: white text on navy.
    QCOMPARE(box->palette().color(QPalette::WindowText), QColor(Qt::white));
  }
};

QTEST_MAIN(MainWindowLookTest)
#include "mainwindowlook_test.moc"
