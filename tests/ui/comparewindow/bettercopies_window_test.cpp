// The compare window's better copies: two exports of tags scans opened side
// by side and compared, the counts line's "better copies", the view that
// lists them, sorted by a column's title and narrowed by its find field, and
// the same songs, copies and reasons as tunevault-cli compare --better
// writes for the same lists.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "tests/filebytes.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/pairswindow.h"
#include "ui/comparewindow/tform3.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

namespace {

const char kHeader[] =
    "artist\tsong\tsize\tpath\tcodec\tlossless\tbitrate\tsamplerate\tbits\tduration\talbum\ttrack\tproblem\n";

// What a grid shows: the cells of its rows (as the model shows them, after
// a find), "|" between columns, with the header first; not the empty spare
// row at the end.
QStringList Shown(const SongGrid& grid) {
  QStringList rows;
  QStringList header;
  for (int col = 0; col < grid.model()->columnCount(); ++col)
    header << grid.model()->headerData(col, Qt::Horizontal).toString();
  rows << header.join("|");
  for (int row = 0; row < grid.model()->rowCount(); ++row) {
    QStringList cells;
    for (int col = 0; col < grid.model()->columnCount(); ++col)
      cells << grid.model()->data(grid.model()->index(row, col)).toString();
    if (cells.join("").isEmpty()) continue;
    rows << cells.join("|");
  }
  return rows;
}

}  // namespace

class BetterCopiesWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QStringList errors_;
  std::string own_, friend_, plain_;

  std::string Write(const QString& name, const std::string& text) {
    const std::string path = dir_.filePath(name).toStdString();
    WriteWholeFile(path, text);
    return path;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateForms();
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_ << QString::fromStdString(message); };
    own_ = Write("mine.tsv", std::string(kHeader) +
                                 "Abba\tSOS\t30000000\t/a\tflac\t1\t1000\t44100\t16\t200.000\t\t\t\n"
                                 "Beatles\tHelp!\t3000000\t/b\tmp3\t0\t128\t44100\t\t140.000\t\t\t\n"
                                 "Cure\tLovesong\t100\t/c\tmp3\t0\t192\t44100\t\t260.000\t\t\t\n"
                                 "Doors\tRiders\t0\t/d\t\t\t\t\t\t\t\t\tempty file\n"
                                 "Mine\tAlone\t1\t/m\tmp3\t0\t96\t44100\t\t60.000\t\t\t\n");
    friend_ = Write("friend.tsv", std::string(kHeader) +
                                      "Abba\tSOS\t5000000\t/a\tmp3\t0\t192\t44100\t\t200.000\t\t\t\n"
                                      "Beatles\tHelp!\t6000000\t/b\tmp3\t0\t256\t44100\t\t140.000\t\t\t\n"
                                      "Cure\tLovesong\t100\t/c\tmp3\t0\t192\t44100\t\t262.000\t\t\t\n"
                                      "Doors\tRiders\t7000000\t/d\tmp3\t0\t192\t44100\t\t300.000\t\t\t\n");
    plain_ = Write("plain.txt", "Abba - SOS\nBeatles - Help!\n");
  }
  void cleanupTestCase() { DestroyForms(); }
  void init() {
    form3::Button4()->click();
    form3::Button5()->click();
    errors_.clear();
  }

  void theViewListsWhatCompareBetterWrites() {
    Form3->OpenOwnLists({own_});
    Form3->OpenFriendList(friend_);
    form3::Button3()->click();
    QCOMPARE(errors_, QStringList());
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 1 left, friend: 0 left, 4 paired (0 loosely), 3 better copies"));
    QVERIFY(!form3::BetterButton()->isHidden());
    QVERIFY(form3::PairsButton()->isHidden());
    QVERIFY(form3::CountsLabel()->geometry().left() + form3::CountsLabel()->contentsRect().right() <
            form3::BetterButton()->geometry().left());
    form3::BetterButton()->click();
    QVERIFY(form3::BetterView()->isVisible());
    QCOMPARE(form3::BetterView()->windowTitle(), QString("Better copies"));
    QCOMPARE(SummaryOf(form3::BetterView())->text(), QString("3 songs with a better copy"));
    const QStringList shown = Shown(*GridOf(form3::BetterView()));
    QCOMPARE(shown, QStringList({"Artist/Group|Songname|Better|Why|Yours|kbit/s|Length|Friend's|kbit/s|Length",
                                 "Abba |SOS|yours|lossless|flac|1000 kbit/s|3:20|mp3|192 kbit/s|3:20",
                                 "Beatles |Help!|friend's|bitrate|mp3|128 kbit/s|2:20|mp3|256 kbit/s|2:20",
                                 "Doors |Riders|friend's|duration|empty file|||mp3|192 kbit/s|5:00"}));

    // The command line judges the same lists alike.
    QProcess cli;
    cli.start(TUNEVAULT_CLI_PATH, {"compare", QString::fromStdString(own_), QString::fromStdString(friend_),
                                   "--better", "-"});
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 0);
    QStringList written = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(written.size(), shown.size());
    for (int row = 1; row < written.size(); ++row) {
      const QStringList fields = written[row].split('\t');
      const QStringList cells = shown[row].split('|');
      QCOMPARE(fields[0] + " ", cells[0]);
      QCOMPARE(fields[1], cells[1]);
      QCOMPARE(fields[2] == "own" ? QString("yours") : QString("friend's"), cells[2]);
      QCOMPARE(fields[3], cells[3]);
      QCOMPARE(fields[9], cells[7]);  // the friend's codec
    }
    form3::BetterView()->hide();
  }

  void theViewSortsAndFinds() {
    Form3->OpenOwnLists({own_});
    Form3->OpenFriendList(friend_);
    form3::Button3()->click();
    form3::BetterButton()->click();
    SongGrid* grid = GridOf(form3::BetterView());
    // A press on "Why" orders by it; another, the other way round.
    QHeaderView* header = grid->horizontalHeader();
    const QPoint why(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, why);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, why);
    QCOMPARE(grid->model()->data(grid->model()->index(0, 3)).toString(), QString("bitrate"));
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, why);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, why);
    QCOMPARE(grid->model()->data(grid->model()->index(0, 3)).toString(), QString("lossless"));
    // The find field narrows the view as in the lists.
    QTest::keyClicks(grid->findField(), "doors");
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QString("Doors "));
    grid->ClearFind();
    form3::BetterView()->hide();
    // Clearing a side forgets the compare, and the button goes.
    form3::Button5()->click();
    QVERIFY(form3::BetterButton()->isHidden());
  }

  // Against a saved list, which knows names only, nothing is judged, the
  // counts say how much, and no button shows.
  void aListWithoutPropertiesIsNotJudged() {
    Form3->OpenOwnLists({own_});
    Form3->OpenFriendList(plain_);
    form3::Button3()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 3 left, friend: 0 left, 2 paired (0 loosely), 2 not judged"));
    QVERIFY(form3::BetterButton()->isHidden());
  }
};

QTEST_MAIN(BetterCopiesWindowTest)
#include "bettercopies_window_test.moc"
