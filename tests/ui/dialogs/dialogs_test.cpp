// The About window and the extra-options window with its location tag.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"

// Checks the fixed look of the About and Extra options windows, and what Extra options keeps after
// Ok, Cancel or the close box. The tag's state lies in two fields, the box and a hidden flag
// field, and TagInForce gives the box's text only while the flag reads exactly "true". The forms
// are made once and shared, and Qt Test runs the slots in the order they are declared, so a test
// sees what earlier ones left unless it sets the fields itself or calls FormCreate.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // The main window is shown at the start because later tests check that it hides and comes back.
  void initTestCase() {
    CreateForms();
    Form1->show();
  }
  void cleanupTestCase() { DestroyForms(); }

  void aboutShowsItsLines() {
    QCOMPARE(Form2->windowTitle(), QString("About: Tunevault"));
    QCOMPARE(Form2->size(), QSize(323, 167));
    QCOMPARE(form2::Label1()->text(), QString("Tunevault v2.05: written by"));
    QCOMPARE(form2::Label4()->text(), QString("Get new versions from"));
    QVERIFY(!form2::Label2()->text().isEmpty());
    QVERIFY(!(Form2->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(Form2->windowFlags() & Qt::WindowSystemMenuHint));
  }

  void aboutAddressCanBeCopiedNotChanged() {
    Form1->AboutButtonClick();
    const QString address = form2::Edit1()->text();
    QVERIFY(!address.isEmpty());
    QVERIFY(form2::Edit1()->isReadOnly());
    QTest::keyClicks(form2::Edit1(), "typed");
    QCOMPARE(form2::Edit1()->text(), address);
    // Read-only still allows selecting, which is what copying the address needs.
    form2::Edit1()->selectAll();
    QCOMPARE(form2::Edit1()->selectedText(), address);
    Form2->Button1Click();
    QVERIFY(!Form2->isVisible());
  }

  // Has to stay ahead of the tests that write to the box or the flag, since it checks the state
  // CreateForms leaves.
  void startsWithNoTagInForce() {
    QCOMPARE(form5::Edit2()->text(), QString("false"));
    QCOMPARE(form5::Edit1()->text(), QString());
    QCOMPARE(Form5->TagInForce(), std::string());
    // Extra options is itself hidden here, so isVisible would be false for any of its controls;
    // isVisibleTo asks whether the field would show along with its window.
    QVERIFY(!form5::Edit2()->isVisibleTo(Form5));
    QCOMPARE(form5::Edit1()->maxLength(), 10);
  }

  void infoOpensTheWindowAndHidesTheMain() {
    form1::CheckBox2()->click();
    QVERIFY(form1::CheckBox2()->isChecked());
    QVERIFY(Form5->isVisible());
    QVERIFY(!Form1->isVisible());
    form5::Button1()->click();
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form1->isVisible());
    QVERIFY(form1::CheckBox2()->isChecked());  // the mark stays after every way back
    form1::CheckBox2()->click();  // unchecking does nothing
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form1->isVisible());
  }

  // Each way back, from a state where a tag "old" was in force, with text
  // typed into the box before leaving.
  void waysBack_data() {
    // The first two columns are what the user does, the last two what the box and the flag must
    // hold afterwards.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("flag");
    QTest::newRow("ok with text") << "Cd1" << "ok" << "Cd1" << "true";
    // Blanks are text like any other: three spaces are not an empty box, so they become the tag in
    // force.
    QTest::newRow("ok with blanks only") << "   " << "ok" << "   " << "true";
    QTest::newRow("ok with an empty box") << "" << "ok" << "" << "false";
    QTest::newRow("cancel") << "Cd1" << "cancel" << "" << "false";
    // The close box leaves the flag as it was. With "old" in force before, the flag stays "true",
    // so the newly typed "Cd2" is in force without Ok.
    QTest::newRow("close box keeps text and flag") << "Cd2" << "close" << "Cd2" << "true";
    // The flag stays "true" over an empty box, and TagInForce is then the empty text, the same as
    // with no tag.
    QTest::newRow("close box with an empty box") << "" << "close" << "" << "true";
  }
  void waysBack() {
    QFETCH(QString, typed);
    QFETCH(QString, way);
    QFETCH(QString, box);
    QFETCH(QString, flag);
    form5::Edit1()->setText("old");
    form5::Edit2()->setText("true");
    // Unchecked without a click, so that the click below checks the box and opens the window.
    form1::CheckBox2()->setChecked(false);
    form1::CheckBox2()->click();
    QVERIFY(Form5->isVisible());
    form5::Edit1()->clear();
    QTest::keyClicks(form5::Edit1(), typed);
    if (way == "ok") form5::Button1()->click();
    if (way == "cancel") form5::Button2()->click();
    if (way == "close") QVERIFY(Form5->close() == false);  // hidden, not destroyed
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form1->isVisible());
    QCOMPARE(form5::Edit1()->text(), box);
    QCOMPARE(form5::Edit2()->text(), flag);
    QCOMPARE(Form5->TagInForce(), flag == "true" ? box.toStdString() : std::string());
  }

  void typedButNeverConfirmedIsNotInForce() {
    // The last row of waysBack leaves the flag at "true", which would put "Disk 7" in force on
    // closing; FormCreate takes the flag back.
    Form5->FormCreate();
    form1::CheckBox2()->setChecked(false);
    form1::CheckBox2()->click();
    QTest::keyClicks(form5::Edit1(), "Disk 7");
    Form5->close();
    QCOMPARE(Form5->TagInForce(), std::string());
    // The first click unchecks the box and opens nothing, the second checks it and opens the
    // window again.
    form1::CheckBox2()->click();
    form1::CheckBox2()->click();
    QCOMPARE(form5::Edit1()->text(), QString("Disk 7"));  // the text waits in the box
    Form5->close();
  }

  void boxTakesTenCharactersAtMost() {
    form5::Edit1()->clear();
    // Eleven keys against a limit of ten: the "X" is dropped and the text before it stays.
    QTest::keyClicks(form5::Edit1(), "0123456789X");
    QCOMPARE(form5::Edit1()->text(), QString("0123456789"));
  }

  void flagIsCaseSensitive() {
    form5::Edit1()->setText("Cd1");
    form5::Edit2()->setText("True");
    QCOMPARE(Form5->TagInForce(), std::string());
    form5::Edit2()->setText("true");
    QCOMPARE(Form5->TagInForce(), std::string("Cd1"));
    // Takes back the "Cd1" set in force above, for the tests that follow.
    Form5->FormCreate();
  }

  // "Names from tags" is off at start and stands below the designed
  // controls, in the labels' font; the window keeps its designed width.
  void namesFromTagsStartsOffBelowTheDesign() {
    QCOMPARE(form5::NamesFromTagsBox()->text(), QString("Names from tags"));
    QVERIFY(!form5::NamesFromTagsBox()->isChecked());
    QVERIFY(!Form5->NamesFromTags());
    QCOMPARE(Form5->size(), QSize(182, 208));
    // 163 divides the designed controls from the added ones: the box starts at that row or lower,
    // and each control in the loop below ends above it.
    QVERIFY(form5::NamesFromTagsBox()->geometry().top() >= 163);
    QVERIFY(Form5->rect().contains(form5::NamesFromTagsBox()->geometry()));
    QCOMPARE(form5::NamesFromTagsBox()->font().pixelSize(), form5::Label1()->font().pixelSize());
    // The element type is spelled out because the list mixes labels, a line edit and buttons, from
    // which no single type can be deduced.
    for (QWidget* designed :
         std::initializer_list<QWidget*>{form5::Label8(), form5::Edit1(), form5::Button1(), form5::Button2()})
      QVERIFY(designed->geometry().bottom() < 163);
  }

  // Ticked, it holds through Ok, Cancel and the close box, which answer for
  // the location tag alone, until it is unticked.
  void namesFromTagsLastsThroughEveryWayBack() {
    for (const char* way : {"ok", "cancel", "close"}) {
      form1::CheckBox2()->setChecked(false);
      form1::CheckBox2()->click();
      QVERIFY(Form5->isVisible());
      // Ticked in the first round only; another click in the second or third would untick it and
      // hide whether the tick had lasted.
      if (!form5::NamesFromTagsBox()->isChecked()) QTest::mouseClick(form5::NamesFromTagsBox(), Qt::LeftButton);
      if (QString(way) == "ok") form5::Button1()->click();
      if (QString(way) == "cancel") form5::Button2()->click();
      if (QString(way) == "close") Form5->close();
      QVERIFY2(Form5->NamesFromTags(), way);
    }
    form5::NamesFromTagsBox()->click();
    QVERIFY(!Form5->NamesFromTags());
    Form5->FormCreate();
  }

  // "All audio files" is off at start, stands below "Names from tags" in
  // the same font, comes after it in the tab order, and is independent of
  // it and of the location tag: it too holds through every way back.
  void allAudioFilesStartsOffBelowNamesFromTagsAndLasts() {
    QCOMPARE(form5::AllAudioFilesBox()->text(), QString("All audio files"));
    QVERIFY(!form5::AllAudioFilesBox()->isChecked());
    QVERIFY(!Form5->AllAudioFiles());
    QVERIFY(form5::AllAudioFilesBox()->geometry().top() > form5::NamesFromTagsBox()->geometry().bottom());
    QVERIFY(Form5->rect().contains(form5::AllAudioFilesBox()->geometry()));
    QCOMPARE(form5::AllAudioFilesBox()->font(), form5::NamesFromTagsBox()->font());
    // QCOMPARE wants both sides of the same type, hence the cast to the QWidget pointer that
    // nextInFocusChain returns.
    QCOMPARE(form5::NamesFromTagsBox()->nextInFocusChain(), static_cast<QWidget*>(form5::AllAudioFilesBox()));
    for (const char* way : {"ok", "cancel", "close"}) {
      form1::CheckBox2()->setChecked(false);
      form1::CheckBox2()->click();
      QVERIFY(Form5->isVisible());
      if (!form5::AllAudioFilesBox()->isChecked()) QTest::mouseClick(form5::AllAudioFilesBox(), Qt::LeftButton);
      if (QString(way) == "ok") form5::Button1()->click();
      if (QString(way) == "cancel") form5::Button2()->click();
      if (QString(way) == "close") Form5->close();
      QVERIFY2(Form5->AllAudioFiles(), way);
      // Relies on the test before having unticked "Names from tags", and shows that ticking one
      // box does not tick the other.
      QVERIFY2(!Form5->NamesFromTags(), way);
    }
    form5::AllAudioFilesBox()->click();
    QVERIFY(!Form5->AllAudioFiles());
    Form5->FormCreate();
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
