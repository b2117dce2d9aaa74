// The main window's optional columns: off at start, the designed three as
// they are; chosen from the header menu's "Columns", they show what a search
// with "Names from tags" read of each file (its format, bitrate, length,
// album, track and problem) and every search its path, and they sort from
// the menu like the designed columns.
#include <QAction>
#include <QMenu>
#include <QtTest>
#include <string>
#include <vector>

#include "tests/filebytes.h"
#include "tests/tags/audiofixtures.h"
#include "tests/ui/mainwindow/windowsearch.h"
#include "tests/windowtest.h"

namespace {

QAction* ColumnItem(const char* title) { return form1::Control<QAction>((std::string("column") + title).c_str()); }
QAction* KeyItem(const char* title) { return form1::Control<QAction>((std::string("key") + title).c_str()); }

// Column `col` of the grid's rows, as shown.
QStringList Column(int col) {
  QStringList texts;
  const QAbstractItemModel* model = form1::string1()->model();
  for (int row = 0; row + 1 < model->rowCount(); ++row) texts << model->data(model->index(row, col)).toString();
  return texts;
}

}  // namespace

class ColumnsWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  std::string Path(const QString& name) const { return dir_.filePath(name).toStdString(); }

  void Encode(const QString& name, const std::vector<std::string>& codec, const char* album) {
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "anoisesrc=d=2:a=0.2:r=44100", "-ac", "2"};
    command.insert(command.end(), codec.begin(), codec.end());
    command.insert(command.end(), {"-metadata", std::string("album=") + album, Path(name)});
    QVERIFY(audiofixtures::Run(command));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(ShowMainWindow());
  }
  void cleanupTestCase() { DestroyForms(); }

  void theColumnsShowWhatIsInsideTheFiles() {
    if (!audiofixtures::HaveFfmpeg()) QSKIP("ffmpeg is not installed");
    QVERIFY(QDir(dir_.path()).mkpath("songs"));
    Encode("songs/Cid - Loud.mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}, "B side");
    Encode("songs/Ann - Calm.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, "A side");
    WriteWholeFile(Path("songs/Bob - Empty.mp3"), "");
    form5::NamesFromTagsBox()->setChecked(true);
    form5::AllAudioFilesBox()->setChecked(true);
    form1::OpenFolder(Path("songs"));
    QVERIFY(SearchAndWait(Form1));
    form5::NamesFromTagsBox()->setChecked(false);
    form5::AllAudioFilesBox()->setChecked(false);
    // At start: the designed three.
    QCOMPARE(form1::string1()->model()->columnCount(), 3);
    for (const char* title : {"Format", "Bitrate", "Length", "Album", "Track", "Problem", "Path"}) {
      QVERIFY(!ColumnItem(title)->isChecked());
      QVERIFY(!KeyItem(title)->isVisible());
    }
    // Chosen from the menu, in their own order whatever the order of choosing.
    for (const char* title : {"Problem", "Format", "Bitrate", "Length", "Album"}) ColumnItem(title)->trigger();
    QCOMPARE(form1::string1()->model()->columnCount(), 8);
    QCOMPARE(form1::string1()->model()->headerData(3, Qt::Horizontal).toString(), QString("Format"));
    QCOMPARE(form1::string1()->model()->headerData(7, Qt::Horizontal).toString(), QString("Problem"));
    QVERIFY(form1::string1()->columnWidth(3) > 50);
    // Sorted by artist: Ann, Bob, Cid.
    QCOMPARE(Column(1), QStringList({" Calm", " Empty", " Loud"}));
    QCOMPARE(Column(3), QStringList({"FLAC 16/44.1 kHz", "", "MP3 44.1 kHz"}));
    QCOMPARE(Column(4)[2], QString("320 kbit/s"));
    QCOMPARE(Column(5), QStringList({"0:02", "", "0:02"}));
    QCOMPARE(Column(6), QStringList({"A side", "", "B side"}));
    QCOMPARE(Column(7), QStringList({"", "empty file", ""}));
    // They sort from the menu like the others.
    QVERIFY(KeyItem("Bitrate")->isVisible());
    KeyItem("Bitrate")->trigger();
    QVERIFY(!form1::Name1()->isChecked());
    QCOMPARE(Column(1), QStringList({" Empty", " Loud", " Calm"}));
    form1::Inverstorder1()->trigger();
    QCOMPARE(Column(1), QStringList({" Calm", " Loud", " Empty"}));
    form1::Inverstorder1()->trigger();
    KeyItem("Album")->trigger();
    QCOMPARE(Column(1), QStringList({" Empty", " Calm", " Loud"}));
    // Hiding the key's column gives the key back to Artist.
    ColumnItem("Album")->trigger();
    QVERIFY(form1::Name1()->isChecked());
    QCOMPARE(form1::string1()->model()->columnCount(), 7);
    QCOMPARE(Column(1), QStringList({" Calm", " Empty", " Loud"}));
    // Every search gives the path.
    ColumnItem("Path")->trigger();
    QCOMPARE(Column(7)[0], QString::fromStdString(Path("songs/Ann - Calm.flac")));
    // And hidden again, the designed three as they were.
    for (const char* title : {"Problem", "Format", "Bitrate", "Length", "Path"}) ColumnItem(title)->trigger();
    QCOMPARE(form1::string1()->model()->columnCount(), 3);
    Form1->ClearButtonClick();
  }
};

QTEST_MAIN(ColumnsWindowTest)
#include "columnswindow_test.moc"
