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

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    CreateForms();
    Form1->show();
  }
  void cleanupTestCase() { DestroyForms(); }

  void aboutShowsItsLines() {
    QCOMPARE(Form2->windowTitle(), QString("About: Tunevault"));
    QCOMPARE(Form2->size(), QSize(323, 167));
    QCOMPARE(Form2->Label1->text(), QString("Tunevault v2.05: written by"));
    QCOMPARE(Form2->Label4->text(), QString("Get new versions from"));
    QVERIFY(!Form2->Label2->text().isEmpty());
    QVERIFY(!(Form2->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(Form2->windowFlags() & Qt::WindowSystemMenuHint));
  }

  void aboutAddressCanBeCopiedNotChanged() {
    Form1->AboutButtonClick();
    const QString address = Form2->Edit1->text();
    QVERIFY(!address.isEmpty());
    QVERIFY(Form2->Edit1->isReadOnly());
    QTest::keyClicks(Form2->Edit1, "typed");
    QCOMPARE(Form2->Edit1->text(), address);
    Form2->Edit1->selectAll();
    QCOMPARE(Form2->Edit1->selectedText(), address);
    Form2->Button1Click();
    QVERIFY(!Form2->isVisible());
  }

  void startsWithNoTagInForce() {
    QCOMPARE(Form5->Edit2->text(), QString("false"));
    QCOMPARE(Form5->Edit1->text(), QString());
    QCOMPARE(Form5->TagInForce(), std::string());
    QVERIFY(!Form5->Edit2->isVisibleTo(Form5));
    QCOMPARE(Form5->Edit1->maxLength(), 10);
  }

  void infoOpensTheWindowAndHidesTheMain() {
    form1::CheckBox2()->click();
    QVERIFY(form1::CheckBox2()->isChecked());
    QVERIFY(Form5->isVisible());
    QVERIFY(!Form1->isVisible());
    Form5->Button1->click();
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
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("flag");
    QTest::newRow("ok with text") << "Cd1" << "ok" << "Cd1" << "true";
    QTest::newRow("ok with blanks only") << "   " << "ok" << "   " << "true";
    QTest::newRow("ok with an empty box") << "" << "ok" << "" << "false";
    QTest::newRow("cancel") << "Cd1" << "cancel" << "" << "false";
    QTest::newRow("close box keeps text and flag") << "Cd2" << "close" << "Cd2" << "true";
    QTest::newRow("close box with an empty box") << "" << "close" << "" << "true";
  }
  void waysBack() {
    QFETCH(QString, typed);
    QFETCH(QString, way);
    QFETCH(QString, box);
    QFETCH(QString, flag);
    Form5->Edit1->setText("old");
    Form5->Edit2->setText("true");
    form1::CheckBox2()->setChecked(false);
    form1::CheckBox2()->click();
    QVERIFY(Form5->isVisible());
    Form5->Edit1->clear();
    QTest::keyClicks(Form5->Edit1, typed);
    if (way == "ok") Form5->Button1->click();
    if (way == "cancel") Form5->Button2->click();
    if (way == "close") QVERIFY(Form5->close() == false);  // hidden, not destroyed
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form5->Edit1->text(), box);
    QCOMPARE(Form5->Edit2->text(), flag);
    QCOMPARE(Form5->TagInForce(), flag == "true" ? box.toStdString() : std::string());
  }

  void typedButNeverConfirmedIsNotInForce() {
    Form5->FormCreate();
    form1::CheckBox2()->setChecked(false);
    form1::CheckBox2()->click();
    QTest::keyClicks(Form5->Edit1, "Disk 7");
    Form5->close();
    QCOMPARE(Form5->TagInForce(), std::string());
    form1::CheckBox2()->click();
    form1::CheckBox2()->click();
    QCOMPARE(Form5->Edit1->text(), QString("Disk 7"));  // the text waits in the box
    Form5->close();
  }

  void boxTakesTenCharactersAtMost() {
    Form5->Edit1->clear();
    QTest::keyClicks(Form5->Edit1, "0123456789X");
    QCOMPARE(Form5->Edit1->text(), QString("0123456789"));
  }

  void flagIsCaseSensitive() {
    Form5->Edit1->setText("Cd1");
    Form5->Edit2->setText("True");
    QCOMPARE(Form5->TagInForce(), std::string());
    Form5->Edit2->setText("true");
    QCOMPARE(Form5->TagInForce(), std::string("Cd1"));
    Form5->FormCreate();
  }

  // "Names from tags" is off at start and stands below the designed
  // controls, in the labels' font; the window keeps its designed width.
  void namesFromTagsStartsOffBelowTheDesign() {
    QCOMPARE(Form5->NamesFromTagsBox->text(), QString("Names from tags"));
    QVERIFY(!Form5->NamesFromTagsBox->isChecked());
    QVERIFY(!Form5->NamesFromTags());
    QCOMPARE(Form5->size(), QSize(182, 208));
    QVERIFY(Form5->NamesFromTagsBox->geometry().top() >= 163);
    QVERIFY(Form5->rect().contains(Form5->NamesFromTagsBox->geometry()));
    QCOMPARE(Form5->NamesFromTagsBox->font().pixelSize(), Form5->Label1->font().pixelSize());
    for (QWidget* designed : std::initializer_list<QWidget*>{Form5->Label8, Form5->Edit1, Form5->Button1, Form5->Button2})
      QVERIFY(designed->geometry().bottom() < 163);
  }

  // Ticked, it holds through Ok, Cancel and the close box, which answer for
  // the location tag alone, until it is unticked.
  void namesFromTagsLastsThroughEveryWayBack() {
    for (const char* way : {"ok", "cancel", "close"}) {
      form1::CheckBox2()->setChecked(false);
      form1::CheckBox2()->click();
      QVERIFY(Form5->isVisible());
      if (!Form5->NamesFromTagsBox->isChecked()) QTest::mouseClick(Form5->NamesFromTagsBox, Qt::LeftButton);
      if (QString(way) == "ok") Form5->Button1->click();
      if (QString(way) == "cancel") Form5->Button2->click();
      if (QString(way) == "close") Form5->close();
      QVERIFY2(Form5->NamesFromTags(), way);
    }
    Form5->NamesFromTagsBox->click();
    QVERIFY(!Form5->NamesFromTags());
    Form5->FormCreate();
  }

  // "All audio files" is off at start, stands below "Names from tags" in
  // the same font, comes after it in the tab order, and is independent of
  // it and of the location tag: it too holds through every way back.
  void allAudioFilesStartsOffBelowNamesFromTagsAndLasts() {
    QCOMPARE(Form5->AllAudioFilesBox->text(), QString("All audio files"));
    QVERIFY(!Form5->AllAudioFilesBox->isChecked());
    QVERIFY(!Form5->AllAudioFiles());
    QVERIFY(Form5->AllAudioFilesBox->geometry().top() > Form5->NamesFromTagsBox->geometry().bottom());
    QVERIFY(Form5->rect().contains(Form5->AllAudioFilesBox->geometry()));
    QCOMPARE(Form5->AllAudioFilesBox->font(), Form5->NamesFromTagsBox->font());
    QCOMPARE(Form5->NamesFromTagsBox->nextInFocusChain(), static_cast<QWidget*>(Form5->AllAudioFilesBox));
    for (const char* way : {"ok", "cancel", "close"}) {
      form1::CheckBox2()->setChecked(false);
      form1::CheckBox2()->click();
      QVERIFY(Form5->isVisible());
      if (!Form5->AllAudioFilesBox->isChecked()) QTest::mouseClick(Form5->AllAudioFilesBox, Qt::LeftButton);
      if (QString(way) == "ok") Form5->Button1->click();
      if (QString(way) == "cancel") Form5->Button2->click();
      if (QString(way) == "close") Form5->close();
      QVERIFY2(Form5->AllAudioFiles(), way);
      QVERIFY2(!Form5->NamesFromTags(), way);
    }
    Form5->AllAudioFilesBox->click();
    QVERIFY(!Form5->AllAudioFiles());
    Form5->FormCreate();
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
