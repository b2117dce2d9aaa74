// The keyboard in the small windows: Enter and Escape in Extra options,
// Escape in About.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"

// Presses Enter, Escape and a few other keys in the Extra options and About windows, then checks
// which windows are left visible and what the tag box and its flag hold. The forms are created
// once and shared by the cases, so OpenExtraOptions puts a known state in place before the keys
// are pressed. Declaring Qt::Key as a metatype lets the key stand as a column of the test table.
Q_DECLARE_METATYPE(Qt::Key)

class DialogKeysTest : public QObject {
  Q_OBJECT

 private:
  // Opens Extra options through "Info" with "old" in force, and types `typed`.
  static void OpenExtraOptions(const QString& typed) {
    // A tag is in force beforehand, so a case that expects an empty box and "false" proves that
    // the key cleared them.
    form5::Edit1()->setText("old");
    form5::Edit2()->setText("true");
    // Only a click that checks the box opens the window, so a mark left by an earlier case has to
    // go first.
    form1::CheckBox2()->setChecked(false);
    form1::CheckBox2()->click();
    QVERIFY(Form5->isVisible());
    form5::Edit1()->setFocus(Qt::OtherFocusReason);
    form5::Edit1()->clear();
    QTest::keyClicks(form5::Edit1(), typed);
  }

 private slots:
  void initTestCase() {
    CreateForms();
    Form1->show();
  }
  void cleanupTestCase() { DestroyForms(); }

  // Where the focus stands, the key, and how the window is left.
  void extraOptionsKeys_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("focus");  // "box", "ok" or "cancel"
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("flag");
    QTest::newRow("Enter in the box") << "Cd1" << "box" << Qt::Key_Return << "Cd1" << "true";
    QTest::newRow("keypad Enter in the box") << "Cd1" << "box" << Qt::Key_Enter << "Cd1" << "true";
    // Enter does what Ok does, and Ok with nothing typed turns the flag from "true" to "false".
    QTest::newRow("Enter with an empty box") << "" << "box" << Qt::Key_Return << "" << "false";
    QTest::newRow("Enter on Ok") << "Cd2" << "ok" << Qt::Key_Return << "Cd2" << "true";
    // The focused button wins over the window's Enter: "Cd2" is typed, yet the box ends empty.
    QTest::newRow("Enter on Cancel presses Cancel") << "Cd2" << "cancel" << Qt::Key_Return << "" << "false";
    QTest::newRow("Escape in the box") << "Cd3" << "box" << Qt::Key_Escape << "" << "false";
    QTest::newRow("Escape on Ok") << "Cd3" << "ok" << Qt::Key_Escape << "" << "false";
  }
  void extraOptionsKeys() {
    QFETCH(QString, typed);
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(QString, box);
    QFETCH(QString, flag);
    OpenExtraOptions(typed);
    // The casts give the branches a common type, as a button pointer and a line edit pointer do
    // not convert to each other.
    QWidget* target = focus == "ok"       ? static_cast<QWidget*>(form5::Button1())
                      : focus == "cancel" ? static_cast<QWidget*>(form5::Button2())
                                          : form5::Edit1();
    target->setFocus(Qt::TabFocusReason);
    // Qt reports the keypad's Enter with the keypad modifier, so the simulated key carries it too.
    QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form1->isVisible());
    QCOMPARE(form5::Edit1()->text(), box);
    QCOMPARE(form5::Edit2()->text(), flag);
  }

  // Other keys are the box's as before.
  void otherKeysStayInTheBox() {
    OpenExtraOptions("Cd1");
    QTest::keyClick(form5::Edit1(), Qt::Key_Backspace);
    // Enter with Shift held must not count as Ok: the window stays open with "Cd", what Backspace
    // left of "Cd1".
    QTest::keyClick(form5::Edit1(), Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(Form5->isVisible());
    QCOMPARE(form5::Edit1()->text(), QString("Cd"));
    form5::Button2()->click();
  }

  void theButtonsKeepTheirLook() {
    QVERIFY(!form5::Button1()->isDefault());
    QVERIFY(!form5::Button2()->isDefault());
  }

  void escapeClosesAbout_data() {
    QTest::addColumn<bool>("onTheAddress");
    QTest::newRow("on OK") << false;
    QTest::newRow("on the address") << true;
  }
  void escapeClosesAbout() {
    QFETCH(bool, onTheAddress);
    Form1->AboutButtonClick();
    QVERIFY(Form2->isVisible());
    QWidget* target = onTheAddress ? static_cast<QWidget*>(form2::Edit1()) : form2::Button1();
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(Form2->isVisible());  // OK is not the default button
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!Form2->isVisible());
    QVERIFY(Form1->isVisible());
  }
};

QTEST_MAIN(DialogKeysTest)
#include "dialogkeys_test.moc"
