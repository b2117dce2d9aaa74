// The main window's optional columns: off at start, the designed three as
// they are; chosen from the header menu's "Columns", they show what a search
// with "Names from tags" read of each file (its format, bitrate, length,
// album, track and problem) and every search its path, and they sort from
// the menu like the designed columns.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>
#include <numeric>
#include <string>
#include <vector>

#include "tests/filebytes.h"
#include "tests/tags/audiofixtures.h"
#include "tests/ui/mainwindow/windowsearch.h"
#include "tests/windowtest.h"
#include "ui/widgets/songgrid.h"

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

const char* const kTitles[] = {"Format", "Bitrate", "Length", "Album", "Track", "Problem", "Path"};

QList<int> Widths() {
  QList<int> widths;
  for (int col = 0; col < form1::string1()->model()->columnCount(); ++col)
    widths.append(form1::string1()->columnWidth(col));
  return widths;
}

void Resize(QSize size) {
  Form1->resize(size);
  QTRY_COMPARE(Form1->size(), size);
}

}  // namespace

class ColumnsWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  std::string Path(const QString& name) const { return dir_.filePath(name).toStdString(); }

  void Encode(const QString& name, const std::vector<std::string>& codec, const char* album, int seconds,
              int track) {
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        audiofixtures::NoiseSource(seconds, 44100), "-ac", "2"};
    command.insert(command.end(), codec.begin(), codec.end());
    command.insert(command.end(), {"-metadata", std::string("album=") + album, "-metadata",
                                   "track=" + std::to_string(track), Path(name)});
    QVERIFY(audiofixtures::Run(command));
  }

  // Searches the three songs with "Names from tags": Ann's FLAC of two
  // seconds (album "A side", track 7), Bob's empty MP3 and Cid's MP3 of
  // three seconds at 320 kbit/s ("B side", track 2).
  void SearchTheSongs() {
    if (!QFileInfo::exists(dir_.filePath("songs"))) {
      QVERIFY(QDir(dir_.path()).mkpath("songs"));
      Encode("songs/Cid - Loud.mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}, "B side", 3, 2);
      Encode("songs/Ann - Calm.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, "A side", 2, 7);
      WriteWholeFile(Path("songs/Bob - Empty.mp3"), "");
    }
    Form1->ClearButtonClick();
    form5::NamesFromTagsBox()->setChecked(true);
    form5::AllAudioFilesBox()->setChecked(true);
    form1::OpenFolder(Path("songs"));
    QVERIFY(SearchAndWait(Form1));
    form5::NamesFromTagsBox()->setChecked(false);
    form5::AllAudioFilesBox()->setChecked(false);
    QCOMPARE(Form1->List().SongCount(), 3);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(ShowMainWindow());
  }
  void cleanupTestCase() { DestroyForms(); }

  void theColumnsShowWhatIsInsideTheFiles() {
    if (!audiofixtures::HaveFfmpeg()) QSKIP("ffmpeg is not installed");
    SearchTheSongs();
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
    QCOMPARE(Column(5), QStringList({"0:02", "", "0:03"}));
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

  // Every optional column sorts from its key item, which stands after
  // Songname while the column shows, ascending and inverted; rows of equal
  // keys keep the order they stood in.
  void eachColumnSorts_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("inverted");
    QTest::newRow("Format") << "Format" << QStringList({" Empty", " Calm", " Loud"})
                            << QStringList({" Loud", " Calm", " Empty"});
    QTest::newRow("Bitrate, by value") << "Bitrate" << QStringList({" Empty", " Loud", " Calm"})
                                       << QStringList({" Calm", " Loud", " Empty"});
    QTest::newRow("Length") << "Length" << QStringList({" Empty", " Calm", " Loud"})
                            << QStringList({" Loud", " Calm", " Empty"});
    QTest::newRow("Album") << "Album" << QStringList({" Empty", " Calm", " Loud"})
                           << QStringList({" Loud", " Calm", " Empty"});
    QTest::newRow("Track, by value") << "Track" << QStringList({" Empty", " Loud", " Calm"})
                                     << QStringList({" Calm", " Loud", " Empty"});
    QTest::newRow("Problem, ties kept") << "Problem" << QStringList({" Calm", " Loud", " Empty"})
                                        << QStringList({" Empty", " Calm", " Loud"});
    QTest::newRow("Path") << "Path" << QStringList({" Calm", " Empty", " Loud"})
                          << QStringList({" Loud", " Empty", " Calm"});
  }
  void eachColumnSorts() {
    if (!audiofixtures::HaveFfmpeg()) QSKIP("ffmpeg is not installed");
    QFETCH(QString, title);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, inverted);
    if (Form1->List().SongCount() != 3) SearchTheSongs();
    QVERIFY(form1::Name1()->isChecked());
    QVERIFY(!form1::Inverstorder1()->isChecked());
    QCOMPARE(Column(1), QStringList({" Calm", " Empty", " Loud"}));
    ColumnItem(title.toLatin1().constData())->trigger();
    QAction* key = KeyItem(title.toLatin1().constData());
    QStringList items;
    for (QAction* item : form1::PopupMenu1()->actions())
      if (item->isVisible() && !item->isSeparator()) items << item->text();
    QCOMPARE(items, QStringList({"Artist", "Size", "Songname", title, "Inverted order", "Columns"}));
    key->trigger();
    QVERIFY(key->isChecked());
    QVERIFY(!form1::Name1()->isChecked() && !form1::Size1()->isChecked() && !form1::Songname1()->isChecked());
    QCOMPARE(Column(1), ascending);
    // Chosen again, nothing moves.
    key->trigger();
    QVERIFY(key->isChecked());
    QCOMPARE(Column(1), ascending);
    form1::Inverstorder1()->trigger();
    QCOMPARE(Column(1), inverted);
    form1::Inverstorder1()->trigger();
    // A designed key takes over from it, and the column going gives the
    // key back to Artist.
    form1::Songname1()->trigger();
    QVERIFY(!key->isChecked());
    QCOMPARE(Column(1), QStringList({" Calm", " Empty", " Loud"}));
    key->trigger();
    ColumnItem(title.toLatin1().constData())->trigger();
    QVERIFY(form1::Name1()->isChecked() && !key->isChecked() && !key->isVisible());
    QCOMPARE(Column(1), QStringList({" Calm", " Empty", " Loud"}));
  }

  // A search ends sorted by the optional column's key, earlier rows too.
  void aSearchEndsSortedByTheColumnsKey() {
    if (!audiofixtures::HaveFfmpeg()) QSKIP("ffmpeg is not installed");
    ColumnItem("Track")->trigger();
    KeyItem("Track")->trigger();
    SearchTheSongs();
    QCOMPARE(Column(1), QStringList({" Empty", " Loud", " Calm"}));
    ColumnItem("Track")->trigger();
    QVERIFY(form1::Name1()->isChecked());
    Form1->ClearButtonClick();
  }

  // At the designed size the designed three keep their widths whatever is
  // shown beside them. Columns too wide for the grid come into view as the
  // window grows; grown past them, the artist, the song name, the album and
  // the path share the room left in proportion to their widths and the short
  // columns keep theirs. Back at the designed size each has its width again.
  void theDesignedColumnsKeepTheirWidthsAndTheLongTextsGrow() {
    QCOMPARE(Form1->size(), QSize(556, 366));
    SongGrid* grid = form1::string1();
    const int room = grid->width() - 2 * grid->frameWidth() -
                     grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid->verticalScrollBar());
    const QList<int> designed = Widths();
    QCOMPARE(designed.size(), 3);
    QCOMPARE(designed[0], 147);
    for (const char* title : kTitles) ColumnItem(title)->trigger();
    const QList<int> shown = Widths();
    QCOMPARE(shown.mid(0, 3), designed);
    QCOMPARE(shown.mid(3), QList<int>({120, 80, 55, 150, 45, 170, 300}));
    const int overflow = std::accumulate(shown.begin(), shown.end(), 0) - room;
    QVERIFY(overflow > 400);
    Resize({556 + 400, 366});
    QCOMPARE(Widths(), shown);
    Resize({556 + overflow + 400, 366});
    const QList<int> grown = Widths();
    for (int col : {2, 3, 4, 5, 7, 8}) QCOMPARE(grown[col], shown[col]);
    for (int col : {0, 1, 6, 9}) QVERIFY(grown[col] > shown[col]);
    QCOMPARE(grown[0] + grown[1] + grown[6] + grown[9], shown[0] + shown[1] + shown[6] + shown[9] + 400);
    QVERIFY(std::abs(grown[0] - shown[0] - 400 * 147 / (147 + shown[1] + 150 + 300)) <= 1);
    QVERIFY(grid->viewport()->width() >= std::accumulate(grown.begin(), grown.end(), 0));
    Resize({556, 366});
    QCOMPARE(Widths(), shown);
    // Shown in a grown window, a column takes its share at once, and has
    // its own width at the designed size.
    for (const char* title : {"Album", "Path"}) ColumnItem(title)->trigger();
    Resize({556 + overflow + 400, 366});
    ColumnItem("Album")->trigger();
    QVERIFY(grid->columnWidth(6) > 150);
    Resize({556, 366});
    QCOMPARE(Widths(), QList<int>(shown.mid(0, 9)));
    // All hidden: the designed three, growing as designed.
    for (const char* title : {"Format", "Bitrate", "Length", "Album", "Track", "Problem"})
      ColumnItem(title)->trigger();
    QCOMPARE(Widths(), designed);
    Resize({556 + 400, 366});
    QCOMPARE(grid->columnWidth(2), designed[2]);
    QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1), designed[0] + designed[1] + 400);
    Resize({556, 366});
    QCOMPARE(Widths(), designed);
  }

  // A column keeps the width it was given when others come and go, and a
  // column shown where another stood takes none of that one's width.
  void aColumnKeepsItsOwnWidth() {
    SongGrid* grid = form1::string1();
    const QList<int> designed = Widths();
    ColumnItem("Path")->trigger();
    grid->setColumnWidth(3, 260);
    grid->AnchorWidths();  // as a dragged divider does
    ColumnItem("Album")->trigger();
    QCOMPARE(Widths().mid(3), QList<int>({150, 260}));
    ColumnItem("Path")->trigger();
    ColumnItem("Format")->trigger();
    QCOMPARE(Widths().mid(3), QList<int>({120, 150}));
    Resize({556 + 1000, 366});
    QCOMPARE(grid->columnWidth(3), 120);
    QVERIFY(grid->columnWidth(4) > 150);
    Resize({556, 366});
    QCOMPARE(Widths().mid(3), QList<int>({120, 150}));
    for (const char* title : {"Album", "Format"}) ColumnItem(title)->trigger();
    QCOMPARE(Widths(), designed);
  }

  // Fitting a column to its texts (a double-click on its divider) measures
  // every row's text, whichever row holds the widest.
  void aFitMeasuresEveryRow() {
    QVERIFY(QDir(dir_.path()).mkpath("many"));
    const QString longName = "Aaa - " + QString(60, 'W') + ".mp3";
    WriteWholeFile(Path("many/" + longName), "");
    for (int i = 0; i < 150; ++i) WriteWholeFile(Path(QString("many/B%1 - x.mp3").arg(i, 3, 10, QChar('0'))), "");
    Form1->ClearButtonClick();
    form1::OpenFolder(Path("many"));
    QVERIFY(SearchAndWait(Form1));
    QCOMPARE(Form1->List().SongCount(), 151);
    ColumnItem("Path")->trigger();
    SongGrid* grid = form1::string1();
    QCOMPARE(Column(3)[0], QString::fromStdString(Path("many/" + longName)));
    grid->resizeColumnToContents(3);
    const qreal ink = QFontMetricsF(grid->font()).horizontalAdvance(QString::fromStdString(Path("many/" + longName)));
    QVERIFY2(ink <= grid->TextRoom(grid->columnWidth(3)), qPrintable(QString::number(grid->columnWidth(3))));
    ColumnItem("Path")->trigger();
    Form1->ClearButtonClick();
  }
};

QTEST_MAIN(ColumnsWindowTest)
#include "columnswindow_test.moc"
