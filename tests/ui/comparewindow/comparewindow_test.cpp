// The compare window: its layout, open, clear, compare and save on both
// sides, and what a failed or cancelled dialog leaves behind.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <string>
#include <vector>

#include "base/textdecode.h"
#include "listfile/songlist.h"
#include "text/loosekey.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

namespace tunevault {
// Shows a list of entries in a failed comparison.
char* toString(const std::vector<SongEntry>& entries) {
  QStringList shown;
  for (const SongEntry& e : entries)
    shown << "\"" + QString::fromStdString(e.artist) + "\" / \"" + QString::fromStdString(e.song) + "\"";
  return qstrdup(qPrintable("{" + shown.join(", ") + "}"));
}
}  // namespace tunevault

using tunevault::SongEntry;
using Entries = std::vector<SongEntry>;

namespace {

// One side of the window, as a test row names it.
struct Side {
  QPushButton* (*open)();  // the side's buttons
  QPushButton* (*clear)();
  QPushButton* (*save)();
  TForm3::SideState (TForm3::*state)() const;  // what the side holds
  SongGrid* (*grid)();
};
const Side kOwn{&form3::Button1, &form3::Button4, &form3::Button6, &TForm3::OwnSide,
                &form3::StringGrid1};
const Side kFriend{&form3::Button2, &form3::Button5, &form3::Button7, &TForm3::FriendSide,
                   &form3::StringGrid2};

// Everything a side shows and keeps: the stored rows, RowCount, the counter
// and the width.
struct Snapshot {
  std::vector<std::string> cells;
  int rowCount;
  int32_t count;
  int32_t width;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const Side& side) {
  const tunevault::CompareTable& table = (Form3->*side.state)().table;
  Snapshot shot{{}, table.RowCount(), (Form3->*side.state)().count, (Form3->*side.state)().width};
  for (int row = 0; row < std::max(table.StoredRows(), table.RowCount()); ++row)
    for (int col = 0; col < 2; ++col) shot.cells.emplace_back(table.CellText(col, row));
  return shot;
}

// The entries a side holds: rows 1 to count - 1.
Entries Rows(const Side& side) {
  Entries rows;
  const tunevault::CompareTable& table = (Form3->*side.state)().table;
  for (int row = 1; row < (Form3->*side.state)().count; ++row) rows.push_back({table.CellText(0, row), table.CellText(1, row)});
  return rows;
}

QStringList FileLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {"<cannot open>"};
  QString text = QString::fromUtf8(file.readAll());
  if (text.endsWith("\r\n")) text.chop(2);
  return text.split("\r\n");
}

}  // namespace

Q_DECLARE_METATYPE(const Side*)
Q_DECLARE_METATYPE(Entries)

class CompareWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  // What the next dialogs answer, in turn; a null string cancels.
  QStringList answers_;
  QStringList asked_;
  QStringList errors_;

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // A list as Save List writes it, from entries as the search makes them.
  QString WriteList(const QString& name, const Entries& entries, std::string_view tag = "") {
    tunevault::SongTable table(3);
    for (size_t i = 0; i < entries.size(); ++i) {
      table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
      table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
    }
    int width = 0;
    const tunevault::Status status =
        tunevault::WriteSongList(Path(name).toStdString(), table, static_cast<int>(entries.size()), tag, width);
    if (!status.ok()) qWarning("cannot write %s: %s", qPrintable(name), status.message.c_str());
    return Path(name);
  }

  void Call(QPushButton* (*button)(), const QString& answer) {
    answers_ = {answer};
    button()->click();
    QVERIFY2(answers_.isEmpty(), "the handler did not ask its dialog");
  }
  void Open(const Side& side, const QString& path) { Call(side.open, path); }

  // Own: three songs with the tag Cd1; the friend's: other widths, no tag,
  // one song shared.
  void OpenBoth() {
    Open(kOwn, WriteList("own.txt", {{"Abba ", " SOS"}, {"Beatles ", " Help"}, {"Queen ", " Bohemian Rhapsody"}},
                         "Cd1"));
    Open(kFriend, WriteList("friend.txt", {{"The Police ", " Roxanne"}, {"Beatles ", " Help"}, {"Yes ", " Owner"}}));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateForms();
    FileDialog::Ask() = [this](QWidget*, const FileDialogOptions& options, const QString&) -> std::optional<QString> {
      asked_ << options.name;
      if (answers_.isEmpty()) {
        qWarning("unexpected dialog %s", qPrintable(options.name));
        return std::nullopt;
      }
      const QString answer = answers_.takeFirst();
      if (answer.isNull()) return std::nullopt;
      return answer;
    };
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_ << QString::fromStdString(message); };
  }
  void cleanupTestCase() { DestroyForms(); }

  // Every test starts from the window as start-up leaves it.
  void init() {
    delete Form3;
    Form3 = new TForm3;
    answers_.clear();
    asked_.clear();
    errors_.clear();
  }
  void cleanup() { QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join("; "))); }

  void startsAsDesigned() {
    QCOMPARE(Form3->windowTitle(), QString("Compare lists"));
    // The designed 571 x 362, and a strip below for the loose-match box and
    // the counts.
    QCOMPARE(Form3->size(), QSize(571, 386));
    QCOMPARE(Form3->minimumSize(), QSize(571, 386));  // it opens at its least size, and grows
    QVERIFY(Form3->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(Form3->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!Form3->isVisible());
    for (const Side* side : {&kOwn, &kFriend}) {
      const tunevault::CompareTable& table = (Form3->*side->state)().table;
      QCOMPARE(table.ColCount(), 2);
      QCOMPARE(table.RowCount(), 2);
      QCOMPARE(table.CellText(0, 0), std::string("Artist/Group"));
      QCOMPARE(table.CellText(1, 0), std::string("Songname"));
      QCOMPARE(side->grid()->model()->rowCount(), 1);
      QCOMPARE(side->grid()->font().pixelSize(), 11);
    }
    QCOMPARE(form3::StringGrid1()->columnWidth(0), 142);
    QCOMPARE(form3::StringGrid1()->columnWidth(1), 118);
    QCOMPARE(form3::StringGrid2()->columnWidth(0), 129);
    QCOMPARE(form3::StringGrid2()->columnWidth(1), 130);
    for (QPushButton* button : {form3::Button1(), form3::Button2(), form3::Button6(), form3::Button7()}) {
      const FileDialogOptions dialog = form3::DialogOf(button).options;
      QCOMPARE(dialog.filter, QString("Text|*.txt"));
      QCOMPARE(dialog.defaultSuffix, QString("txt"));
      QCOMPARE(dialog.confirmOverwrite, dialog.save);
      QCOMPARE(dialog.save, button == form3::Button6() || button == form3::Button7());
    }
  }

  void controlsStandWhereDesigned_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    auto row = [](const char* name, QRect geometry, const char* text) {
      QTest::newRow(name) << geometry << QString(text);
    };
    row("Button1", {0, 304, 161, 25}, "Open your own File");
    row("Button4", {160, 304, 66, 25}, "Clear");
    row("Button6", {224, 304, 57, 25}, "Save");
    row("Button2", {288, 304, 161, 25}, "Open your friends file");
    row("Button5", {448, 304, 65, 25}, "Clear");
    row("Button7", {512, 304, 57, 25}, "Save");
    row("Button3", {0, 336, 569, 25}, "Compare lists");
    row("StringGrid1", {0, 0, 281, 297}, "");
    row("StringGrid2", {288, 0, 281, 297}, "");
  }
  void controlsStandWhereDesigned() {
    QWidget* control = form3::Control<QWidget>(QTest::currentDataTag());
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      QCOMPARE(button->text(), text);
      QCOMPARE(button->font().pixelSize(), 13);
    }
  }

  void tabOrderFollowsTheDesign() {
    QWidget* expected[] = {form3::Button1(), form3::Button4(), form3::Button6(),     form3::Button2(),    form3::Button5(),
                           form3::Button7(), form3::Button3(), form3::StringGrid1(), form3::StringGrid2()};
    QWidget* at = expected[0];
    for (size_t i = 1; i < std::size(expected); ++i) {
      at = at->nextInFocusChain();
      while (at->focusPolicy() == Qt::NoFocus || !at->isVisibleTo(Form3)) at = at->nextInFocusChain();
      QCOMPARE(at, expected[i]);
    }
  }

  // The whole road: open both lists, compare, save each side, and open the
  // saved files again: each side comes back exactly as the compare left it.
  void openCompareSaveReopen() {
    OpenBoth();
    QCOMPARE(asked_, QStringList({"OpenDialog1", "OpenDialog2"}));
    QCOMPARE(Rows(kOwn), Entries({{"Abba ", "SOS"}, {"Beatles ", "Help"}, {"Queen ", "Bohemian Rhapsody"}}));
    QCOMPARE(Rows(kFriend), Entries({{"The Police ", "Roxanne"}, {"Beatles ", "Help"}, {"Yes ", "Owner"}}));
    QCOMPARE(Form3->OwnSide().table.RowCount(), 5);
    QCOMPARE(Form3->OwnSide().count, 4);
    QCOMPARE(Form3->OwnSide().width, 8);
    QCOMPARE(Form3->FriendSide().width, 11);

    form3::Button3()->click();
    const Entries ownLeft = {{"Abba ", "SOS"}, {"Queen ", "Bohemian Rhapsody"}};
    const Entries friendLeft = {{"The Police ", "Roxanne"}, {"Yes ", "Owner"}};
    QCOMPARE(Rows(kOwn), ownLeft);
    QCOMPARE(Rows(kFriend), friendLeft);
    const Snapshot ownAfter = Take(kOwn);
    const Snapshot friendAfter = Take(kFriend);
    QCOMPARE(ownAfter.rowCount, 4);
    QCOMPARE(ownAfter.count, 3);
    QCOMPARE(Form3->OwnSide().table.CellText(0, 3), std::string());  // the old third row is gone

    Call(&form3::Button6, Path("own-left.txt"));
    Call(&form3::Button7, Path("friend-left.txt"));
    QCOMPARE(FileLines(Path("own-left.txt")).size(), 2 + 7);
    Open(kOwn, Path("own-left.txt"));
    Open(kFriend, Path("friend-left.txt"));
    QCOMPARE(Rows(kOwn), ownLeft);
    QCOMPARE(Rows(kFriend), friendLeft);
    QCOMPARE(Take(kOwn).rowCount, ownAfter.rowCount);
    QCOMPARE(Take(kFriend).cells, friendAfter.cells);
    QCOMPARE(Take(kFriend).count, friendAfter.count);
  }

  // Own A/1, B/2, C/3 against the friend's B/2, D/4, saved and opened again:
  // a side left with a single song keeps it.
  void aSingleSongLeftSavesAndReopens() {
    Open(kOwn, WriteList("abc.txt", {{"A ", " 1"}, {"B ", " 2"}, {"C ", " 3"}}));
    Open(kFriend, WriteList("bd.txt", {{"B ", " 2"}, {"D ", " 4"}}));
    form3::Button3()->click();
    QCOMPARE(Rows(kOwn), Entries({{"A ", "1"}, {"C ", "3"}}));
    QCOMPARE(Rows(kFriend), Entries({{"D ", "4"}}));
    QCOMPARE(Form3->OwnSide().table.RowCount(), 4);
    QCOMPARE(Form3->OwnSide().count, 3);
    QCOMPARE(Form3->FriendSide().table.RowCount(), 3);
    QCOMPARE(Form3->FriendSide().count, 2);
    Call(&form3::Button7, Path("d.txt"));
    Open(kFriend, Path("d.txt"));
    QCOMPARE(Rows(kFriend), Entries({{"D ", "4"}}));
  }

  void secondCompareChangesNothing() {
    OpenBoth();
    form3::Button3()->click();
    const Snapshot own = Take(kOwn);
    const Snapshot other = Take(kFriend);
    form3::Button3()->click();
    QVERIFY(Take(kOwn) == own);
    QVERIFY(Take(kFriend) == other);
  }

  // The buttons go off in the order Button1..Button7 and come back on in the
  // same order, each grid is repainted once, and all ends enabled.
  void compareTogglesTheButtonsInOrder() {
    OpenBoth();
    QStringList toggles;
    struct Recorder : QObject {
      QStringList* log;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
          auto* button = static_cast<QPushButton*>(watched);
          *log << (button->isEnabled() ? "+" : "-") + button->objectName();
        }
        return false;
      }
    } recorder;
    recorder.log = &toggles;
    QPushButton* buttons[] = {form3::Button1(), form3::Button2(), form3::Button3(), form3::Button4(),
                              form3::Button5(), form3::Button6(), form3::Button7()};
    QStringList expected;
    for (const char* sign : {"-", "+"}) {
      for (size_t i = 0; i < std::size(buttons); ++i) {
        buttons[i]->setObjectName(QString("Button%1").arg(i + 1));
        buttons[i]->installEventFilter(&recorder);
        expected << sign + buttons[i]->objectName();
      }
    }
    QSignalSpy ownResets(form3::StringGrid1()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy friendResets(form3::StringGrid2()->model(), &QAbstractItemModel::modelReset);
    form3::Button3()->click();
    for (QPushButton* button : buttons) button->removeEventFilter(&recorder);
    QCOMPARE(toggles, expected);
    for (QPushButton* button : buttons) QVERIFY(button->isEnabled());
    QCOMPARE(ownResets.count(), 1);
    QCOMPARE(friendResets.count(), 1);
  }

  // A side never opened, or cleared, compares as an empty list; the other
  // keeps all of its entries, duplicates included.
  void compareWithAnEmptySide_data() {
    QTest::addColumn<bool>("openOwn");
    QTest::addColumn<bool>("openFriend");
    QTest::addColumn<bool>("clearOwn");
    QTest::newRow("friend's never opened") << true << false << false;
    QTest::newRow("own never opened") << false << true << false;
    QTest::newRow("neither opened") << false << false << false;
    QTest::newRow("own opened and cleared") << true << true << true;
  }
  void compareWithAnEmptySide() {
    QFETCH(bool, openOwn);
    QFETCH(bool, openFriend);
    QFETCH(bool, clearOwn);
    const QString list = WriteList("list.txt", {{"Abba ", " SOS"}, {"Abba ", " SOS"}, {"Yes ", " Owner"}});
    const Entries read = {{"Abba ", "SOS"}, {"Abba ", "SOS"}, {"Yes ", "Owner"}};
    if (openOwn) Open(kOwn, list);
    if (openFriend) Open(kFriend, list);
    if (clearOwn) form3::Button4()->click();
    const bool ownHolds = openOwn && !clearOwn;
    form3::Button3()->click();
    QCOMPARE(Rows(kOwn), ownHolds ? read : Entries());
    QCOMPARE(Rows(kFriend), openFriend ? read : Entries());
    QCOMPARE(Form3->OwnSide().count, ownHolds ? 4 : 1);
    QCOMPARE(Form3->FriendSide().count, openFriend ? 4 : 1);
    QCOMPARE(Form3->OwnSide().table.RowCount(), ownHolds ? 5 : 2);
    QCOMPARE(Form3->FriendSide().table.RowCount(), openFriend ? 5 : 2);
  }

  // A failed open leaves the side exactly as it was: rows, RowCount, counter
  // and width; the message names the file on a line of its own, above the
  // run time's text.
  void failedOpenChangesNothing_data() {
    QTest::addColumn<const Side*>("side");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    for (const Side* side : {&kOwn, &kFriend}) {
      const char* name = side == &kOwn ? "own" : "friend's";
      QTest::addRow("%s, missing file", name) << side << "missing.txt" << "File not found";
      QTest::addRow("%s, width line not a number", name) << side << "badwidth.txt" << "'x' is not a valid integer value";
      // Control bytes are shown escaped, and a long line by its ends.
      QTest::addRow("%s, width line with a NUL", name) << side << "nulwidth.txt" << "'5\\x00' is not a valid integer value";
      QTest::addRow("%s, width line of a megabyte", name)
          << side << "longwidth.txt"
          << "'" + QString(99, '7') + QChar(0x2026) + QString(70, '7') + "' is not a valid integer value";
    }
  }
  void failedOpenChangesNothing() {
    QFETCH(const Side*, side);
    QFETCH(QString, file);
    QFETCH(QString, message);
    {
      QFile bad(Path("badwidth.txt"));
      QVERIFY(bad.open(QIODevice::WriteOnly));
      bad.write("Abba           SOS\r\nYes            Owner\r\n\r\n\r\n** 1 **\r\n** 2 **\r\n** 3 **\r\n** 4 **\r\n**x\r\n");
    }
    for (const auto& [name, widthLine] : {std::pair{"nulwidth.txt", QByteArray("**5\0\r\n", 6)},
                                          std::pair{"longwidth.txt", "**" + QByteArray(1 << 20, '7') + "\r\n"}}) {
      QFile bad(Path(name));
      QVERIFY(bad.open(QIODevice::WriteOnly));
      bad.write("Abba           SOS\r\n\r\n\r\n** 1 **\r\n** 2 **\r\n** 3 **\r\n** 4 **\r\n" + widthLine);
    }
    // A long list, then a shorter one over it, so rows below the entries
    // have been in use.
    Open(*side, WriteList("long.txt", {{"A ", " 1"}, {"B ", " 2"}, {"C ", " 3"}, {"D ", " 4"}}));
    Open(*side, WriteList("short.txt", {{"Queen ", " One Vision"}, {"Yes ", " Owner"}}));
    const Snapshot before = Take(*side);
    Open(*side, Path(file));
    QCOMPARE(errors_, QStringList({Path(file) + "\n" + message}));
    errors_.clear();
    QVERIFY(Take(*side) == before);
    QCOMPARE(Rows(*side), Entries({{"Queen ", "One Vision"}, {"Yes ", "Owner"}}));
  }

  // A plain list with lines that are no songs opens with its songs, and the
  // counts line names the file and how many lines it skipped, for each
  // side; a compare's counts take the line, the skipped lines its tooltip;
  // opening or clearing a side takes that side's note away.
  void skippedLinesShowOnTheCountsLine() {
    const auto write = [this](const QString& name, const QByteArray& bytes) {
      QFile file(Path(name));
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qWarning("cannot write %s", qPrintable(name));
      return Path(name);
    };
    const QString mail = write("mail.txt", "Hi Anna,\r\n\r\nAbba \xE2\x80\x93 SOS\r\nYes - Owner\r\nBob\r\n");
    const QString one = write("one.txt", "Songs:\nBeatles \xE2\x80\x94 Help\n");
    Open(kOwn, mail);
    QCOMPARE(Rows(kOwn), Entries({{"Abba ", "SOS"}, {"Yes ", "Owner"}}));
    QCOMPARE(form3::CountsLabel()->text(), QString("2 lines skipped in mail.txt"));
    Open(kFriend, one);
    QCOMPARE(Rows(kFriend), Entries({{"Beatles ", "Help"}}));
    QCOMPARE(form3::CountsLabel()->text(), QString("2 lines skipped in mail.txt; 1 line skipped in one.txt"));
    form3::Button3()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 2 left, friend: 1 left, 0 paired (0 loosely)"));
    QCOMPARE(form3::CountsLabel()->toolTip(), QString("own: 2 left, friend: 1 left, 0 paired (0 loosely)\n"
                                               "2 lines skipped in mail.txt; 1 line skipped in one.txt"));
    form3::Button4()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString("1 line skipped in one.txt"));
    QCOMPARE(form3::CountsLabel()->toolTip(), QString("1 line skipped in one.txt"));
    Open(kFriend, WriteList("saved.txt", {{"Abba ", " SOS"}}));
    QCOMPARE(form3::CountsLabel()->text(), QString());
    QCOMPARE(form3::CountsLabel()->toolTip(), QString());
  }

  // At the designed size, a counts line too long for its room shows its
  // start, ending in "…", rather than losing the start to the right
  // alignment: the count of skipped lines before a long file name, the own
  // side's count before the others. A line that fits is painted as before.
  void aLongCountsLineKeepsItsStart() {
    const auto painted = [](QLabel* label) { return label->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // What a label of the same place, look and text paints.
    const auto plainly = [](QLabel* like, const QString& text) {
      QLabel plain;
      plain.setTextFormat(Qt::PlainText);
      plain.setAlignment(like->alignment());
      plain.setFont(like->font());
      plain.setPalette(like->palette());
      plain.setAutoFillBackground(like->autoFillBackground());
      plain.setContentsMargins(like->contentsMargins());
      plain.resize(like->size());
      plain.setText(text);
      return plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QString name = "the whole collection my friend sent from the old laptop in the attic.txt";
    QFile file(Path(name));
    const QByteArray bytes = "Hi Anna, here they are:\r\nAbba - SOS\r\nYes - Owner\r\n";
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    Open(kFriend, Path(name));
    QCOMPARE(Form3->size(), QSize(571, 386));
    QLabel* label = form3::CountsLabel();
    QCOMPARE(label->text(), "1 line skipped in " + name);
    const QString start =
        label->fontMetrics().elidedText(label->text(), Qt::ElideRight, label->contentsRect().width());
    QVERIFY(start != label->text());  // too long for the line
    QVERIFY(start.startsWith("1 line skipped in "));
    QCOMPARE(painted(label), plainly(label, start));
    // Its tooltip names the file whole, as before.
    QCOMPARE(label->toolTip(), label->text());

    Open(kFriend, WriteList("saved.txt", {{"Abba ", " SOS"}}));
    label->setText("own: 2 left, friend: 1 left, 0 paired (0 loosely)");
    QCOMPARE(painted(label), plainly(label, label->text()));

    // A shortened line without a tooltip of its own shows itself whole
    // when the pointer rests on it.
    const QString counts = "own: 150000 left, friend: 150000 left, 200000 paired (200000 loosely)";
    label->setText(counts + " " + counts);
    QCOMPARE(label->toolTip(), QString());
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &rest);
    QCOMPARE(QToolTip::text(), label->text());
    QToolTip::hideText();
  }

  // A name whose bytes are not UTF-8 shows as Windows-1252 reads it, as
  // the loose match reads it; the side keeps and saves its bytes.
  void namesThatAreNotUtf8ShowAsWindows1252() {
    {
      QFile file(Path("latin1.txt"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("BEYONC\xC9 - Halo\r\nBj\xC3\xB6rk - \x93J\xF3ga\x94\r\n");
    }
    Open(kOwn, Path("latin1.txt"));
    const QAbstractItemModel* model = form3::StringGrid1()->model();
    QCOMPARE(model->data(model->index(0, 0)).toString(), QString::fromUtf8("BEYONC\u00C9 "));
    QCOMPARE(model->data(model->index(1, 0)).toString(), QString::fromUtf8("Bj\u00F6rk "));
    QCOMPARE(model->data(model->index(1, 1)).toString(), QString::fromUtf8("\u201CJ\u00F3ga\u201D"));
    QCOMPARE(Rows(kOwn), Entries({{"BEYONC\xC9 ", "Halo"}, {"Bj\xC3\xB6rk ", "\x93J\xF3ga\x94"}}));
    Call(&form3::Button6, Path("latin1-saved.txt"));
    QFile saved(Path("latin1-saved.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QVERIFY(bytes.startsWith("BEYONC\xC9           Halo\r\nBj\xC3\xB6rk             \x93J\xF3ga\x94\r\n"));
    // What the grid shows of every byte that is not UTF-8 is what the
    // loose match reads of it.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string name = "Beyonc" + std::string(1, static_cast<char>(byte)) + " x";
      QCOMPARE(tunevault::LooseKey(tunevault::Utf8OrWindows1252(name), "Halo"), tunevault::LooseKey(name, "Halo"));
    }
  }

  // A successful open empties what an earlier, longer list left below it.
  void openReplacesALongerList() {
    Open(kOwn, WriteList("long.txt", {{"A ", " 1"}, {"B ", " 2"}, {"C ", " 3"}, {"D ", " 4"}}));
    Open(kOwn, WriteList("two.txt", {{"Queen ", " One Vision"}, {"Yes ", " Owner"}}));
    QCOMPARE(Rows(kOwn), Entries({{"Queen ", "One Vision"}, {"Yes ", "Owner"}}));
    QCOMPARE(Form3->OwnSide().table.RowCount(), 4);
    QCOMPARE(Form3->OwnSide().count, 3);
    QCOMPARE(Form3->OwnSide().width, 6);
    for (int row = 3; row <= 6; ++row) {
      QCOMPARE(Form3->OwnSide().table.CellText(0, row), std::string());
      QCOMPARE(Form3->OwnSide().table.CellText(1, row), std::string());
    }
    Open(kOwn, WriteList("none.txt", {}));
    QCOMPARE(Form3->OwnSide().table.RowCount(), 2);
    QCOMPARE(Form3->OwnSide().count, 1);
    QCOMPARE(Form3->OwnSide().width, 0);
    QCOMPARE(Form3->OwnSide().table.CellText(0, 1), std::string());
  }

  // Clear, then Save, writes the footer alone, its width line one less than
  // the width of the list last opened (-1 when none ever was).
  void clearThenSaveWritesTheFooterAlone_data() {
    QTest::addColumn<const Side*>("side");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("widthLine");
    QTest::newRow("own, opened and cleared") << &kOwn << true << "**7";
    QTest::newRow("friend's, opened and cleared") << &kFriend << true << "**7";
    QTest::newRow("own, never opened") << &kOwn << false << "**-1";
    QTest::newRow("friend's, never opened") << &kFriend << false << "**-1";
  }
  void clearThenSaveWritesTheFooterAlone() {
    QFETCH(const Side*, side);
    QFETCH(bool, opened);
    QFETCH(QString, widthLine);
    if (opened) Open(*side, WriteList("list.txt", {{"Beatles ", " Help"}, {"Yes ", " Owner"}}));
    side->clear()->click();
    QCOMPARE((Form3->*side->state)().count, 1);
    QCOMPARE(((Form3->*side->state)().table).RowCount(), 2);
    QCOMPARE(((Form3->*side->state)().table).CellText(0, 1), std::string());
    QCOMPARE(((Form3->*side->state)().table).CellText(0, 2), std::string());
    const QString out = Path(QString("footer-%1.txt").arg(QTest::currentDataTag()));
    Call(side->save, out);
    const QStringList lines = FileLines(out);
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QString());
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines.last(), widthLine);
  }

  // Cancel in any of the four dialogs changes nothing and writes nothing.
  void cancelChangesNothing() {
    OpenBoth();
    const Snapshot own = Take(kOwn);
    const Snapshot other = Take(kFriend);
    const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
    for (auto handler : {&form3::Button1, &form3::Button2, &form3::Button6, &form3::Button7})
      Call(handler, QString());
    QCOMPARE(asked_.mid(2), QStringList({"OpenDialog1", "OpenDialog2", "Save1", "Save2"}));
    QVERIFY(Take(kOwn) == own);
    QVERIFY(Take(kFriend) == other);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), files);
  }

  // A playlist and a plain list of names open like a saved list, and the
  // open dialogs offer them, and records, after the designed filter; the
  // save dialogs offer records after it.
  void playlistsAndPlainListsOpenAndPair() {
    for (QPushButton* open : {form3::Button1(), form3::Button2()})
      QCOMPARE(form3::DialogOf(open).options.moreFilters,
               QStringList({"Playlists|*.m3u *.m3u8", "Records|*.tsv *.csv *.json", "All files|*"}));
    for (QPushButton* save : {form3::Button6(), form3::Button7()})
      QCOMPARE(form3::DialogOf(save).options.moreFilters,
               QStringList({"Tab-separated values, each song with its list|*.tsv",
                            "Comma-separated values, each song with its list|*.csv",
                            "JSON, each song with its list|*.json", "Web page of both sides|*.html"}));
    QFile playlist(Path("mix.m3u8"));
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    playlist.write("#EXTM3U\n#EXTINF:200,Beatles - Help\n/music/Beatles - Help.mp3\nC:\\music\\Yes - Owner.mp3\n");
    playlist.close();
    Open(kOwn, Path("mix.m3u8"));
    QCOMPARE(Rows(kOwn), Entries({{"Beatles ", "Help"}, {"Yes ", "Owner"}}));
    QFile plain(Path("names.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("Yes - Owner\r\nBeatles - Help\r\nThe Police - Roxanne\r\n");
    plain.close();
    Open(kFriend, Path("names.txt"));
    form3::Button3()->click();
    QCOMPARE(Rows(kOwn), Entries());
    QCOMPARE(Rows(kFriend), Entries({{"The Police ", "Roxanne"}}));
  }

  // The loose-match box and the counts stand in the strip below the designed
  // controls, white on navy, and cover nothing designed; the box is off at
  // start and comes last in the keyboard order.
  void looseMatchAndCountsStandBelowTheDesign() {
    QCOMPARE(form3::LooseMatchBox()->text(), QString("Loose match"));
    QVERIFY(!form3::LooseMatchBox()->isChecked());
    QCOMPARE(form3::CountsLabel()->text(), QString());
    const QRect designed(0, 0, 571, 362);
    for (QWidget* added : std::initializer_list<QWidget*>{form3::LooseMatchBox(), form3::CountsLabel()}) {
      QVERIFY(!added->geometry().intersects(designed));
      QVERIFY(Form3->rect().contains(added->geometry()));
      QCOMPARE(added->palette().color(QPalette::WindowText), QColor(Qt::white));
      QCOMPARE(added->font().pixelSize(), 13);
    }
    QVERIFY(!form3::LooseMatchBox()->geometry().intersects(form3::CountsLabel()->geometry()));
    QWidget* next = form3::StringGrid2()->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    QCOMPARE(next, static_cast<QWidget*>(form3::LooseMatchBox()));
  }

  // After Compare lists the label says what is left on each side and how
  // many songs paired; opening or clearing a side empties it.
  void countsFollowTheCompare() {
    OpenBoth();
    QCOMPARE(form3::CountsLabel()->text(), QString());
    form3::Button3()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 2 left, friend: 2 left, 1 paired (0 loosely)"));
    form3::Button5()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString());
    form3::Button3()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 3 left, friend: 0 left, 0 paired (0 loosely)"));
    Open(kFriend, WriteList("friend.txt", {{"Yes ", " Owner"}}));
    QCOMPARE(form3::CountsLabel()->text(), QString());
    form3::Button3()->click();
    form3::Button4()->click();
    QCOMPARE(form3::CountsLabel()->text(), QString());
  }

  // Ticked, "Loose match" also pairs songs spelled differently; what is left
  // keeps each list's own spelling, and a save writes exactly it. Unticked,
  // the same lists compare exactly.
  void looseMatchPairsOtherSpellings_data() {
    QTest::addColumn<bool>("loose");
    QTest::addColumn<Entries>("ownLeft");
    QTest::addColumn<Entries>("friendLeft");
    QTest::addColumn<QString>("counts");
    QTest::newRow("loose") << true << Entries{{"Queen ", "One Vision"}} << Entries{{"Yes ", "Owner"}}
                           << "own: 1 left, friend: 1 left, 3 paired (2 loosely)";
    QTest::newRow("exact")
        << false << Entries{{"Beyonc\xC3\xA9 ", "Halo"}, {"The Beatles ", "Help!"}, {"Queen ", "One Vision"}}
        << Entries{{"BEYONCE ", "HALO"}, {"Beatles ", "Help"}, {"Yes ", "Owner"}}
        << "own: 3 left, friend: 3 left, 1 paired (0 loosely)";
  }
  void looseMatchPairsOtherSpellings() {
    QFETCH(bool, loose);
    QFETCH(Entries, ownLeft);
    QFETCH(Entries, friendLeft);
    QFETCH(QString, counts);
    Open(kOwn, WriteList("own.txt", {{"Beyonc\xC3\xA9 ", " Halo"},
                                     {"The Beatles ", " Help!"},
                                     {"Abba ", " SOS"},
                                     {"Queen ", " One Vision"}}));
    Open(kFriend,
         WriteList("friend.txt", {{"BEYONCE ", " HALO"}, {"Abba ", " SOS"}, {"Beatles ", " Help"}, {"Yes ", " Owner"}}));
    if (loose) QTest::mouseClick(form3::LooseMatchBox(), Qt::LeftButton);
    QCOMPARE(form3::LooseMatchBox()->isChecked(), loose);
    form3::Button3()->click();
    QCOMPARE(Rows(kOwn), ownLeft);
    QCOMPARE(Rows(kFriend), friendLeft);
    QCOMPARE(Form3->OwnSide().count, static_cast<int32_t>(ownLeft.size() + 1));
    QCOMPARE(form3::CountsLabel()->text(), counts);
    Call(&form3::Button6, Path("own-left.txt"));
    Open(kOwn, Path("own-left.txt"));
    QCOMPARE(Rows(kOwn), ownLeft);
  }

  // A compare works on the lists as they were opened: another compare,
  // and ticking or unticking "Loose match" after one, start from every song
  // again; Clear empties its side for good; Save writes what a side shows.
  void compareKeepsWhatWasOpened() {
    Open(kOwn, WriteList("own.txt", {{"Beyonc\xC3\xA9 ", " Halo"}, {"Abba ", " SOS"}, {"Queen ", " One Vision"}}));
    Open(kFriend, WriteList("friend.txt", {{"BEYONCE ", " HALO"}, {"Abba ", " SOS"}, {"Yes ", " Owner"}}));
    const Entries ownExact = {{"Beyonc\xC3\xA9 ", "Halo"}, {"Queen ", "One Vision"}};
    const Entries ownLoose = {{"Queen ", "One Vision"}};
    form3::Button3()->click();
    QCOMPARE(Rows(kOwn), ownExact);
    QCOMPARE(Rows(kFriend), Entries({{"BEYONCE ", "HALO"}, {"Yes ", "Owner"}}));

    QTest::mouseClick(form3::LooseMatchBox(), Qt::LeftButton);  // compares again, loosely
    QCOMPARE(Rows(kOwn), ownLoose);
    QCOMPARE(Rows(kFriend), Entries({{"Yes ", "Owner"}}));
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 1 left, friend: 1 left, 2 paired (1 loosely)"));
    QVERIFY(!form3::PairsButton()->isHidden());
    form3::Button3()->click();
    QCOMPARE(Rows(kOwn), ownLoose);
    QCOMPARE(Form3->OwnSide().count, 2);

    QTest::mouseClick(form3::LooseMatchBox(), Qt::LeftButton);  // and exactly again
    QCOMPARE(Rows(kOwn), ownExact);
    QCOMPARE(Form3->OwnSide().count, 3);
    QVERIFY(form3::PairsButton()->isHidden());
    Call(&form3::Button6, Path("shown.txt"));
    Open(kOwn, Path("shown.txt"));
    QCOMPARE(Rows(kOwn), ownExact);

    // Without a compare since the last open, the box compares nothing.
    QTest::mouseClick(form3::LooseMatchBox(), Qt::LeftButton);
    QCOMPARE(Rows(kOwn), ownExact);
    QCOMPARE(form3::CountsLabel()->text(), QString());

    form3::Button3()->click();
    form3::Button5()->click();  // the friend's side is emptied, and stays so
    QCOMPARE(Rows(kFriend), Entries());
    form3::Button3()->click();
    QCOMPARE(Rows(kOwn), ownExact);
    QCOMPARE(Rows(kFriend), Entries());
  }

  // Save writes the song list, or each song with its list as records when
  // the name asks for them, within the click or, for a big side, beside the
  // window with the same bytes; the type list offers each form on its own
  // line; a failure names the file.
  void saveWritesEachFormWithinTheClickOrBeside_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("song list") << ".txt";
    QTest::newRow("tsv") << ".tsv";
    QTest::newRow("csv") << ".csv";
    QTest::newRow("json") << ".json";
    QTest::newRow("web page") << ".html";
  }
  void saveWritesEachFormWithinTheClickOrBeside() {
    QFETCH(QString, ending);
    OpenBoth();
    form3::Button3()->click();
    Call(&form3::Button6, Path("within" + ending));
    const QByteArray within = [&] {
      QFile file(Path("within" + ending));
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(within.size() > 20);
    Form3->saveBesideRows = 1;
    QSignalSpy saved(Form3, &TForm3::saveFinished);
    Call(&form3::Button6, Path("beside" + ending));
    QVERIFY(Form3->Saving() || saved.count() == 1);
    form3::Button4()->click();  // the side may change meanwhile
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 20000);
    QVERIFY(!Form3->Saving());
    Form3->saveBesideRows = 50000;
    QFile beside(Path("beside" + ending));
    QVERIFY(beside.open(QIODevice::ReadOnly));
    QCOMPARE(beside.readAll(), within);
  }

  void saveOffersEachFormAndNamesAFailedFile() {
    QStringList endings;
    const FileDialogOptions save = form3::DialogOf(form3::Button6()).options;
    for (const QString& filter : save.moreFilters) endings << filter.section('|', 1);
    QCOMPARE(endings, QStringList({"*.tsv", "*.csv", "*.json", "*.html"}));
    QCOMPARE(save.filter, QString("Text|*.txt"));
    for (const int beside : {50000, 1}) {
      Form3->saveBesideRows = beside;
      OpenBoth();
      QSignalSpy saved(Form3, &TForm3::saveFinished);
      Call(&form3::Button7, Path("missing/friend.txt"));
      QTRY_COMPARE(saved.count(), 1);
      QCOMPARE(errors_, QStringList({Path("missing/friend.txt") + "\nFile not found"}));
      errors_.clear();
    }
    Form3->saveBesideRows = 50000;
  }

  // The close box only hides the window; it comes back as it was.
  void closeOnlyHides() {
    OpenBoth();
    const Snapshot own = Take(kOwn);
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    QVERIFY(Form3->close());
    QVERIFY(!Form3->isVisible());
    Form3->show();
    QVERIFY(Take(kOwn) == own);
    QCOMPARE(form3::StringGrid1()->model()->rowCount(), 4);
    Form3->hide();
  }
};

QTEST_MAIN(CompareWindowTest)
#include "comparewindow_test.moc"
