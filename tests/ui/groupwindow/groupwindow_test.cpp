// The Group window: opened from the compare window with both sides' whole
// lists as two people (a catalogue side one person of its disks), more
// people added, loose match, sorting by a
// column's title, the find field, and its Save; what it shows and saves is
// what tunevault-cli group writes for the same lists. And the web pages
// that the compare window's and the main window's Save write.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "listfile/songlist.h"
#include "table/songtable.h"
#include "text/megabytetext.h"
#include "tests/cli/clirunner.h"
#include "tests/filebytes.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/groupwindow/groupwindow.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"
#include "tests/windowtest.h"

namespace {

using Entries = std::vector<tunevault::SongEntry>;

// The grid's rows as the records' tsv lines: "yes" for a check mark.
QStringList AsRecords(const tunevault::CellTexts& table) {
  QStringList rows;
  for (int row = 0; row + 1 < table.RowCount(); ++row) {
    QStringList cells;
    for (int col = 0; col < table.ColCount(); ++col) {
      const QString cell = QString::fromStdString(std::string(table.Cell(col, row)));
      cells << (row > 0 && cell == QString::fromUtf8("\u2713") ? "yes" : cell);
    }
    rows << cells.join("\t");
  }
  return rows;
}

// A record's tsv line with each person's size in bytes as the grid shows
// sizes.
QString SizesShown(const QString& line) {
  QStringList cells = line.split('\t');
  for (int col = tunevault::GroupTable::kFirstPerson; col < cells.size(); ++col) {
    bool number = false;
    const qlonglong bytes = cells[col].toLongLong(&number);
    if (number) cells[col] = QString::fromStdString(tunevault::MegabyteText(bytes));
  }
  return cells.join('\t');
}

// The artists of the rows the grid shows, in order.
QStringList ShownArtists(SongGrid* grid) {
  QStringList artists;
  for (int row = 0; row < grid->model()->rowCount() - (grid->Narrowed() ? 0 : 1); ++row)
    artists << grid->model()->index(row, 0).data().toString();
  return artists;
}

}  // namespace

class GroupWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QStringList errors_;
  std::optional<QString> saveAs_;
  std::string disk1_, disk2_, friend_, other_, sized_;

  std::string Path(const QString& name) const { return dir_.filePath(name).toStdString(); }

  std::string WriteList(const QString& name, const Entries& entries, std::string_view tag) {
    tunevault::SongTable table(2);
    for (size_t i = 0; i < entries.size(); ++i) {
      table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
      table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
    }
    int width = 0;
    const std::string path = Path(name);
    if (!tunevault::WriteSongList(path, table, static_cast<int>(entries.size()), tag, width).ok())
      qWarning("cannot write %s", qPrintable(name));
    return path;
  }

  GroupWindow* View() const { return form3::GroupView(); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateForms();
    FileDialog::Ask() = [this](QWidget*, const FileDialogOptions&, const QString&) { return saveAs_; };
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_ << QString::fromStdString(message); };
    disk1_ = WriteList("disk1.txt", {{"Abba ", " SOS"}, {"Björk ", " Jóga"}, {"The Beatles ", " Help!"}}, "Disk 1");
    disk2_ = WriteList("disk2.txt", {{"Queen ", " Bohemian Rhapsody"}, {"Abba ", " SOS"}}, "");
    friend_ = WriteList("friend.txt", {{"BJORK ", " joga"}, {"Queen ", " Bohemian Rhapsody"}, {"Yes ", " Owner"}}, "");
    other_ = WriteList("other.txt", {{"Beatles ", " Help!"}, {"Yes ", " Owner"}, {"Doors ", " Riders"}}, "Cid");
    // An export of a search tells sizes, but for one song.
    sized_ = Path("sized.tsv");
    WriteWholeFile(sized_, "artist\tsong\tsize\nYes\tOwner\t4000\nDoors\tRiders\t\n");
  }
  void cleanupTestCase() { DestroyForms(); }
  void init() { errors_.clear(); }

  void theCompareWindowOpensBothSidesWhole() {
    Form3->OpenOwnLists({disk1_, disk2_});
    Form3->OpenFriendList(friend_);
    form3::Button3()->click();  // a compare leaves only what each side lacks
    Form3->ShowGroup();
    QVERIFY(View()->isVisible());
    // The first time, over the middle of the compare window.
    QVERIFY((View()->frameGeometry().center() - Form3->frameGeometry().center()).manhattanLength() <= 2);
    QCOMPARE(errors_, QStringList());
    QCOMPARE(AsRecords(View()->Table()),
             QStringList({"Artist/Group\tSongname\tHolders\tDisk 1+disk2.txt\tfriend.txt", "Abba\tSOS\t1\tyes\t",
                          "Björk\tJóga\t1\tyes\t", "The Beatles\tHelp!\t1\tyes\t",
                          "Queen\tBohemian Rhapsody\t2\tyes\tyes", "BJORK\tjoga\t1\t\tyes", "Yes\tOwner\t1\t\tyes"}));
    // Loose match as the compare window has it, and as the box then says.
    form3::LooseMatchBox()->setChecked(true);
    Form3->ShowGroup();
    QVERIFY(View()->findChild<QCheckBox*>("looseBox")->isChecked());
    QCOMPARE(View()->Table().RowCount(), 5 + 2);
    View()->findChild<QCheckBox*>("looseBox")->setChecked(false);
    QCOMPARE(View()->Table().RowCount(), 6 + 2);
    form3::LooseMatchBox()->setChecked(false);
    // A cleared side is no person.
    form3::Button5()->click();
    Form3->ShowGroup();
    QCOMPARE(View()->Table().ColCount(), 4);
  }

  // A side opened from the catalogue is one person whose lists are its
  // disks, each named by its label, the songs of every disk held once.
  void aCatalogueSideIsOnePersonOfItsDisks() {
    const std::string path = Path("catalogue.sqlite");
    {
      tunevault::Catalogue catalogue;
      QVERIFY(catalogue.Open(path).ok());
      const auto add = [&](const std::string& label, const std::vector<std::pair<std::string, std::string>>& songs) {
        tunevault::DiskFacts disk;
        disk.label = label;
        disk.uuid = "uuid-" + label;
        disk.folder = Path(QString::fromStdString(label));
        std::vector<tunevault::CatalogueSong> held;
        for (const auto& [artist, song] : songs) {
          tunevault::CatalogueSong entry;
          entry.path = artist + "- " + song + ".mp3";
          entry.artist = artist;
          entry.song = song;
          held.push_back(entry);
        }
        disk.songs = static_cast<int64_t>(held.size());
        return catalogue.AddDisk(disk, held).ok();
      };
      QVERIFY(add("Disk B", {{"Queen ", "Bohemian Rhapsody"}, {"Abba ", "SOS"}}));
      QVERIFY(add("Disk A", {{"Abba ", "SOS"}, {"Yes ", "Owner"}}));
    }
    Form3->OpenCatalogue(true, path);
    QVERIFY(Form3->OwnCatalogue() != nullptr);
    Form3->OpenFriendList(friend_);
    Form3->Button3Click();  // a compare leaves only what each side lacks
    Form3->ShowGroup();
    QCOMPARE(errors_, QStringList());
    QCOMPARE(AsRecords(View()->Table()),
             QStringList({"Artist/Group\tSongname\tHolders\tDisk A+Disk B\tfriend.txt", "Abba\tSOS\t1\tyes\t",
                          "Yes\tOwner\t2\tyes\tyes", "Queen\tBohemian Rhapsody\t2\tyes\tyes",
                          "BJORK\tjoga\t1\t\tyes"}));
    // Its Save writes the group of the disks' lists as any other.
    saveAs_ = QString::fromStdString(Path("catalogue group.tsv"));
    View()->SaveClick();
    QCOMPARE(errors_, QStringList());
    QVERIFY(ReadWholeFile(Path("catalogue group.tsv"))
                .starts_with("artist\tsong\tholders\tDisk A+Disk B\tfriend.txt\nAbba\tSOS\t1\tyes\t\n"));
    Form3->Button5Click();  // the own side cleared is no person
    Form3->ShowGroup();
    QCOMPARE(View()->Table().ColCount(), 4);
  }

  void agreesWithTheCommandLine() {
    QVERIFY(View()->OpenPeople({{disk1_, disk2_}, {friend_}}, true));
    QVERIFY(View()->AddPeople({other_, sized_}));
    // The option after a person's lists ends them.
    const std::vector<std::string> args = {"group", "--person", "Disk 1+disk2.txt", disk1_, disk2_, "--loose",
                                           friend_, other_, sized_};
    const CliResult cli = RunCli(args);
    QCOMPARE(cli.status, 0);
    QVERIFY(cli.out.find("\t4000\n") != std::string::npos);
    QStringList lines = QString::fromStdString(cli.out).split('\n');
    lines.removeLast();  // after the last line end
    lines[0] = lines[0].replace("artist\tsong\tholders", "Artist/Group\tSongname\tHolders");
    for (QString& line : lines) line = SizesShown(line);
    QCOMPARE(AsRecords(View()->Table()), lines);
    // Save writes what the command line writes, in the form the name asks.
    for (const QString name : {"group.tsv", "group.csv", "group.json", "group.html"}) {
      saveAs_ = QString::fromStdString(Path(name));
      View()->SaveClick();
      QCOMPARE(errors_, QStringList());
      std::vector<std::string> withFormat = args;
      withFormat.insert(withFormat.end(), {"--format", QFileInfo(name).suffix().toStdString()});
      QCOMPARE(ReadWholeFile(Path(name)), RunCli(withFormat).out);
    }
    saveAs_ = QString::fromStdString(Path("no folder/group.tsv"));
    View()->SaveClick();
    QCOMPARE(errors_.size(), 1);
  }

  void sortsByAColumnsTitleAndFinds() {
    QVERIFY(View()->OpenPeople({{disk1_}, {friend_}, {other_}}, true));
    SongGrid* grid = GridOf(View());
    QHeaderView* header = grid->horizontalHeader();
    const auto clickTitle = [&](int column) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                               header->height() / 2));
    };
    QCOMPARE(ShownArtists(grid), QStringList({"Abba", "Björk", "The Beatles", "Queen", "Yes", "Doors"}));
    clickTitle(2);  // Holders: most first, the group's order among equals
    QCOMPARE(ShownArtists(grid), QStringList({"Björk", "The Beatles", "Yes", "Abba", "Queen", "Doors"}));
    clickTitle(2);
    QCOMPARE(ShownArtists(grid), QStringList({"Abba", "Queen", "Doors", "Björk", "The Beatles", "Yes"}));
    clickTitle(0);
    QCOMPARE(ShownArtists(grid), QStringList({"Abba", "Björk", "Doors", "Queen", "The Beatles", "Yes"}));
    clickTitle(4);  // friend.txt's holdings first
    QCOMPARE(ShownArtists(grid), QStringList({"Björk", "Queen", "Yes", "Abba", "The Beatles", "Doors"}));
    grid->StartFind();
    QTest::keyClicks(grid->findField(), "bjork");
    QCOMPARE(ShownArtists(grid), QStringList({"Björk"}));
    QVERIFY(View()->findChild<QLabel*>("summaryLabel")->text().endsWith("; 1 shown"));
    // Escape first empties the find field, then hides the window.
    QTest::keyClick(grid->findField(), Qt::Key_Escape);
    QCOMPARE(grid->ShownEntries(), 6);
    QVERIFY(View()->isVisible());
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!View()->isVisible());
    // A list that cannot be read keeps what the window holds.
    QVERIFY(!View()->AddPeople({Path("none.txt")}));
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(View()->Table().ColCount(), 6);
  }

  // The compare window's Save, given a name that asks for a web page,
  // writes the page tunevault-cli compare writes: both sides and the counts.
  void theCompareWindowSavesAPageOfBothSides() {
    QVERIFY(form3::DialogOf(form3::Button6()).options.moreFilters.contains("Web page of both sides|*.html"));
    Form3->OpenOwnList(disk1_);
    Form3->OpenFriendList(friend_);
    form3::Button3()->click();
    saveAs_ = QString::fromStdString(Path("compare.html"));
    form3::Button7()->click();  // the friend side's Save: the same page
    QCOMPARE(errors_, QStringList());
    const CliResult cli = RunCli({"compare", disk1_, friend_, "--format", "html"});
    QCOMPARE(cli.status, 0);
    QCOMPARE(ReadWholeFile(Path("compare.html")), cli.out);
    // A text name saves the side's list as designed.
    saveAs_ = QString::fromStdString(Path("left.txt"));
    form3::Button6()->click();
    tunevault::SongList left;
    QVERIFY(tunevault::ReadSongList(Path("left.txt"), left).ok());
    QCOMPARE(left.entries.size(), size_t{3});
  }

  // Save List, given a name that asks for a web page, writes the main
  // list's page: each row as the table shows it, the counters as its note.
  void theMainWindowSavesAPage() {
    FillMainTable({{"Abba ", " SOS", "3.52 Mb"}, {"<b>Queen</b> ", " Bohemian & Rhapsody", "10.00 Mb"}});
    saveAs_ = QString::fromStdString(Path("songs.html"));
    Form1->SaveButtonClick();
    QCOMPARE(errors_, QStringList());
    const std::string page = ReadWholeFile(Path("songs.html"));
    QVERIFY(page.starts_with("<!DOCTYPE html>"));
    QVERIFY(page.find("<p class=note>2 files, 13.52 Mb</p>") != std::string::npos);
    QVERIFY(page.find("[\"Abba\",\"SOS\",\"3.52 Mb\"],\n"
                      "[\"\\u003cb\\u003eQueen\\u003c/b\\u003e\",\"Bohemian \\u0026 Rhapsody\",\"10.00 Mb\"]\n") !=
            std::string::npos);
  }
};

QTEST_MAIN(GroupWindowTest)
#include "groupwindow_test.moc"
