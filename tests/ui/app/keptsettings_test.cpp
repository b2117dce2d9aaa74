// What the windows keep from one run to the next: the three search boxes,
// the folder last opened and each window's size and place, in the
// program's settings file under $XDG_CONFIG_HOME; a fresh config folder
// gives the designed start, and a place kept off every screen comes back
// onto one. Each "run" here is the windows made anew, as a new start of the
// program makes them.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include "tests/scan/fixturetree.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/widgets/keptsettings.h"

namespace {

QCheckBox* NamesFromTags() { return ControlOf<QCheckBox>(Form5, "NamesFromTagsBox"); }
QCheckBox* AllAudioFiles() { return ControlOf<QCheckBox>(Form5, "AllAudioFilesBox"); }

// Ends the run as the program does, and starts the next one.
bool StartAgain() {
  KeepShownWindowPlaces();
  DestroyForms();
  return ShowMainWindow();
}

}  // namespace

class KeptSettingsTest : public QObject {
  Q_OBJECT

 private:
  FixtureTree tree_;

 private slots:
  void initTestCase() {
    tree_.File("music/rock/Abba - SOS.mp3", 1000);
    QVERIFY(ShowMainWindow());
  }
  void cleanupTestCase() { DestroyForms(); }

  // With nothing kept the windows start as designed; the settings file is
  // the user's, in the config folder the test program has to itself.
  void aFreshConfigFolderGivesTheDesignedStart() {
    QCOMPARE(KeptSettings().fileName(),
             QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/tunevault/tunevault.conf");
    QVERIFY(!QFileInfo::exists(KeptSettings().fileName()) || KeptSettings().allKeys().isEmpty());
    QVERIFY(!form1::CheckBox1()->isChecked());
    QVERIFY(!NamesFromTags()->isChecked());
    QVERIFY(!AllAudioFiles()->isChecked());
    QCOMPARE(form1::dir1()->directory(), QDir::currentPath().toStdString());
    QCOMPARE(Form1->size(), QSize(556, 366));
  }

  void boxesFolderAndPlacesAreKept() {
    QTest::mouseClick(form1::CheckBox1(), Qt::LeftButton);
    NamesFromTags()->click();
    AllAudioFiles()->click();
    const std::string folder = tree_.Path("music/rock");
    QVERIFY(form1::dir1()->OpenFolder(folder));
    Form1->resize(700, 450);
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    Form3->resize(800, 500);
    QTRY_COMPARE(Form3->size(), QSize(800, 500));
    QTRY_COMPARE(Form1->size(), QSize(700, 450));

    QVERIFY(StartAgain());
    QVERIFY(form1::CheckBox1()->isChecked());
    QVERIFY(NamesFromTags()->isChecked());
    QVERIFY(AllAudioFiles()->isChecked());
    QCOMPARE(form1::dir1()->directory(), folder);
    QTRY_COMPARE(Form1->size(), QSize(700, 450));
    QCOMPARE(Form3->size(), QSize(800, 500));

    // Unticked and a folder that is gone: the boxes are kept off, and the
    // folder list starts where the program was started.
    form1::CheckBox1()->click();
    NamesFromTags()->click();
    AllAudioFiles()->click();
    QVERIFY(form1::dir1()->OpenFolder(tree_.Path("music")));
    QVERIFY(QDir(QString::fromStdString(tree_.Path("music"))).removeRecursively());
    QVERIFY(StartAgain());
    QVERIFY(!form1::CheckBox1()->isChecked());
    QVERIFY(!NamesFromTags()->isChecked());
    QVERIFY(!AllAudioFiles()->isChecked());
    QCOMPARE(form1::dir1()->directory(), QDir::currentPath().toStdString());
  }

  // A place kept on a screen that is gone (far right of every screen there
  // is) comes back whole onto the screen.
  void aPlaceOffEveryScreenComesBackOnScreen() {
    Form1->hide();
    Form1->move(9000, 7000);
    KeepValue("windows/main", Form1->saveGeometry());
    DestroyForms();
    QVERIFY(ShowMainWindow());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY2(screen.contains(Form1->frameGeometry()),
                 qPrintable(QString("%1,%2").arg(Form1->frameGeometry().x()).arg(Form1->frameGeometry().y())));
  }
};

QTEST_MAIN(KeptSettingsTest)
#include "keptsettings_test.moc"
