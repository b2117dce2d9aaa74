// Where the command line and the windows are two front ends of one piece
// of work, they give the same answers: the main window and `tunevault-cli
// scan` drive one main list (mainlist_test checks its workflow and that
// its two forms of rows give the same bytes), so here each control reaches
// it as its option does (Sub-dirs and --subdirs, the sort menu and --sort
// and --inverted, one Search per folder and the FOLDER list, the Extra
// options tag and --tag, Names from tags and --tags, All audio files and
// --audio, Save List's file types and --format) and the counters under the
// table read as the summary on standard error; the compare window (its
// sides, Loose match, its saves, its pairs, doubles and find field, the
// counts line) answers as `tunevault-cli compare`, `doubles` and `find`
// do, and says what a list skipped as standard error does.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/clirunner.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/taggedmp3.h"
#include "tests/ui/mainwindow/windowsearch.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/pairswindow.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

using Names = std::vector<std::string>;
Q_DECLARE_METATYPE(Names)

class CliWindowTest : public QObject {
  Q_OBJECT

 private:
  // Every file dialog answers with `path`.
  static void AnswerDialogsWith(const std::string& path) {
    FileDialog::Ask() = [path](QWidget*, const FileDialogOptions&, const QString&) -> std::optional<QString> {
      return QString::fromStdString(path);
    };
  }
  // Chooses the sort key and direction through the menu's handlers.
  static void ChooseSort(const QString& key, bool inverted) {
    if (key == "artist") Form1->Name1Click();
    if (key == "songname") Form1->Songname1Click();
    if (key == "size") Form1->Size1Click();
    if (form1::Inverstorder1()->isChecked() != inverted) Form1->Inverstorder1Click();
  }
  // Types the tag into Extra options and confirms it with Ok, or withdraws
  // any tag with Cancel.
  static void ChooseTag(const QString& tag) {
    form1::CheckBox2()->setChecked(false);
    form1::CheckBox2()->click();  // opens Extra options
    form5::Edit1()->setText(tag);
    if (tag.isEmpty())
      Form5->Button2Click();
    else
      Form5->Button1Click();
  }
  // Unticking Loose match after a compare would compare again; the tests
  // untick it quietly, for the next one.
  static void UntickLooseMatch() {
    const QSignalBlocker quiet(form3::LooseMatchBox());
    form3::LooseMatchBox()->setChecked(false);
  }
  Names Paths(const Names& names) const {
    Names out;
    for (const std::string& name : names) out.push_back(tree_.Path(name));
    return out;
  }
  // A window grid's rows as tsv records, the artists without the space
  // that the list keeps before " - ".
  static std::string Records(const tunevault::CellTexts& table, int columns) {
    std::string out;
    for (int row = 1; row + 1 < table.RowCount(); ++row) {
      for (int col = 0; col < columns; ++col) {
        std::string cell(table.Cell(col, row));
        const bool artist = columns == 4 ? col % 2 == 0 : col == 0;
        if (artist && !cell.empty() && cell.back() == ' ') cell.pop_back();
        out += cell + (col + 1 < columns ? "\t" : "\n");
      }
    }
    return out;
  }
  void Scan(const Names& options, const std::string& output, const Names& folders) {
    Names args{"scan"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--output", tree_.Path(output)});
    for (const std::string& folder : folders) args.push_back(tree_.Path(folder));
    QCOMPARE(RunCli(args).status, 0);
  }

  FixtureTree tree_;
  std::vector<std::string> errors_;

 private slots:
  void initTestCase() {
    CreateForms();
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_.push_back(message); };
    // Names as the file system gives them: UTF-8, a byte that is not UTF-8,
    // names without " - " or with several, ties on every key, a dotted
    // folder, and an artist far longer than 255 / 8-bit widths would hold.
    tree_.File("music/Abba - SOS.mp3", 3620864);
    tree_.File("music/abba - sos.mp3", 3620864);
    tree_.File("music/Intro.mp3", 131072);
    tree_.File("music/Caf\xC3\xA9 del Mar - \xC3\x89t\xC3\xA9.mp3", 5000000);
    tree_.File("music/Bad\xE9 - Byte.MP3", 1048576);
    tree_.File("music/rock/Band - Song - Live.mp3", 5243);
    tree_.File("music/rock/Band - Song.mp3", 5243);
    tree_.File("music/rock/70s/" + std::string(240, 'Q') + " - Long.mp3", 4718592);
    tree_.File("music/Vol. 2/Doors - Riders.mp3", 1048576);
    tree_.File("music/Vol. 2/ - Nameless.mp3", 7);
    tree_.Folder("music/Vol. 2/none");
    tree_.File("other/Zappa - Peaches.mp3", 2);
    tree_.File("other/Abba - SOS.mp3", 3620864);
    // Songs whose tags and names differ, and audio files of other formats.
    taggedmp3::WriteTagsAndNames(tree_.Folder("tagged"));
    tree_.File("audio/Blur - Song 2.flac", 1048576);
    tree_.File("audio/sub/Cure - Lovesong.M4A", 131072);
    tree_.File("audio/Dido.opus", 5243);
    tree_.File("audio/Abba - SOS.mp3", 3620864);
    tree_.File("audio/cover.jpg", 10);
    // Lists to compare: a list of music and one scanned with other widths
    // and a tag from an overlapping search, others spelled differently, two
    // disks, and plain lists of the same song on several disks.
    for (const char* song : {"ABBA - sos.mp3", "Cafe del Mar - Ete.mp3", "Bade - byte.mp3", "band - song (live).mp3",
                             "The Doors - Riders!.mp3", "Zappa - Peaches.mp3"})
      tree_.File(std::string("spelled/") + song, 1);
    for (const char* song : {"ABBA - sos.mp3", "The Doors - Riders!.mp3", "Yes - Owner.mp3"})
      tree_.File(std::string("spelled2/") + song, 1);
    Scan({"-s", "--sort", "artist"}, "own.txt", {"music"});
    Scan({"--tag", "CD 2"}, "friend.txt", {"other", "music/rock"});
    Scan({}, "spelled.txt", {"spelled"});
    Scan({"-s", "--tag", "Disk 1"}, "disk1.txt", {"music"});
    Scan({}, "disk2.txt", {"other"});
    Scan({}, "spelled2.txt", {"spelled2"});
    WriteWholeFile(tree_.Path("mine.txt"), "The Beatles - Help!\nQueen - Bohemian Rhapsody\n");
    WriteWholeFile(tree_.Path("fa.txt"), "The Beatles - Help!\nAbba - SOS\n");
    WriteWholeFile(tree_.Path("fb.txt"), "The Beatles - Help!\nQueen - Bohemian Rhapsody\n");
    WriteWholeFile(tree_.Path("mixed.txt"),
                   "Beatles - Help\nTHE BEATLES - HELP!\nQUEEN - Bohemian Rhapsody\nAbba - SOS\n");
  }
  void cleanupTestCase() {
    FileDialog::Ask() = &FileDialog::AskWithQtDialog;
    Form1->hide();
    DestroyForms();
  }
  void init() {
    Form1->ClearButtonClick();
    errors_.clear();
  }

  void scanWritesWhatSaveListWrites_data() {
    QTest::addColumn<Names>("folders");
    QTest::addColumn<bool>("subdirs");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("namesFromTags");
    QTest::addColumn<bool>("allAudio");
    const auto row = [](const char* name, Names folders, bool subdirs, const char* key, bool inverted,
                        const char* tag = "", bool namesFromTags = false, bool allAudio = false) {
      QTest::newRow(name) << folders << subdirs << QString(key) << inverted << QString(tag) << namesFromTags
                          << allAudio;
    };
    row("one folder", {"music"}, false, "artist", false);
    row("sub-dirs", {"music"}, true, "artist", false);
    row("two searches, inverted", {"music", "other"}, true, "artist", true);
    row("songname", {"other", "music"}, true, "songname", false);
    row("size inverted", {"music", "other"}, true, "size", true);
    row("UTF-8 tag of ten", {"music"}, true, "size", false, "caf\u00e9 caf\u00e9!");
    row("nothing found", {"music/Vol. 2/none"}, true, "artist", false);
    row("names from tags", {"tagged"}, false, "artist", false, "", true);
    row("names from the files' names", {"tagged"}, false, "artist", false);
    row("all audio files", {"audio"}, true, "artist", false, "", false, true);
    row("all audio files, names from tags", {"audio"}, true, "artist", false, "", true, true);
  }
  void scanWritesWhatSaveListWrites() {
    QFETCH(Names, folders);
    QFETCH(bool, subdirs);
    QFETCH(QString, key);
    QFETCH(bool, inverted);
    QFETCH(QString, tag);
    QFETCH(bool, namesFromTags);
    QFETCH(bool, allAudio);

    ChooseSort(key, inverted);
    ChooseTag(tag);
    form1::CheckBox1()->setChecked(subdirs);
    form5::NamesFromTagsBox()->setChecked(namesFromTags);
    form5::AllAudioFilesBox()->setChecked(allAudio);
    for (const std::string& folder : Paths(folders)) {
      form1::OpenFolder(folder);  // as opening it in the folder list does
      QVERIFY(SearchAndWait(Form1));
    }
    form5::NamesFromTagsBox()->setChecked(false);
    form5::AllAudioFilesBox()->setChecked(false);
    const std::string windowList = tree_.Path("window.txt");
    AnswerDialogsWith(windowList);
    Form1->SaveButtonClick();
    QCOMPARE(errors_, std::vector<std::string>{});

    Names args{"scan", "--sort", key.toStdString(), "--output", tree_.Path("cli.txt")};
    if (subdirs) args.push_back("--subdirs");
    if (inverted) args.push_back("--inverted");
    if (!tag.isEmpty()) args.insert(args.end(), {"--tag", tag.toStdString()});
    if (namesFromTags) args.push_back("--tags");
    if (allAudio) args.push_back("--audio");
    for (const std::string& folder : Paths(folders)) args.push_back(folder);
    const CliResult cli = RunCli(args);
    QCOMPARE(cli.status, 0);
    QCOMPARE(cli.err, std::to_string(Form1->List().SongCount()) + " files, " +
                          (Form1->List().SongCount() ? form1::Label4()->text().toStdString() : "0.00 Mb") + "\n");
    const std::string windowBytes = ReadWholeFile(windowList);
    QVERIFY(windowBytes.size() > 100);
    QCOMPARE(ReadWholeFile(tree_.Path("cli.txt")), windowBytes);
  }

  // Save List offers each form scan --format writes, chosen by the name's
  // ending; each gives scan's bytes, written within the click or, for a big
  // list, beside the window. The song list's type stays the first.
  void saveListWritesEachFormScanWrites_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("allAudio");
    QTest::addColumn<bool>("beside");
    QTest::newRow("tsv") << ".tsv" << "tsv" << "" << false << false;
    QTest::newRow("csv with a tag") << ".csv" << "csv" << "CD 2" << false << false;
    QTest::newRow("json, all audio files") << ".json" << "json" << "" << true << false;
    QTest::newRow("m3u") << ".m3u" << "m3u" << "" << false << false;
    QTest::newRow("M3U8 beside the window") << ".M3U8" << "m3u" << "" << true << true;
    QTest::newRow("tsv beside the window") << ".tsv" << "tsv" << "Cd1" << false << true;
  }
  void saveListWritesEachFormScanWrites() {
    QFETCH(QString, ending);
    QFETCH(QString, format);
    QFETCH(QString, tag);
    QFETCH(bool, allAudio);
    QFETCH(bool, beside);
    tree_.File("music/Blur - Song 2.flac", 1048576);
    ChooseSort("artist", false);
    ChooseTag(tag);
    form1::CheckBox1()->setChecked(true);
    form5::AllAudioFilesBox()->setChecked(allAudio);
    form1::OpenFolder(tree_.Path("music"));
    QVERIFY(SearchAndWait(Form1));
    const std::string windowFile = tree_.Path("export.window" + ending.toStdString());
    std::remove(windowFile.c_str());
    AnswerDialogsWith(windowFile);
    if (beside) Form1->saveBesideRows = 1;
    QSignalSpy saved(Form1, &TForm1::saveFinished);
    Form1->SaveButtonClick();
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 20000);
    Form1->saveBesideRows = 50000;
    form5::AllAudioFilesBox()->setChecked(false);
    QCOMPARE(errors_, std::vector<std::string>{});

    std::vector<std::string> args{"scan", "-s", "--format", format.toStdString(), "--output", tree_.Path("export.cli")};
    if (!tag.isEmpty()) args.insert(args.end(), {"--tag", tag.toStdString()});
    if (allAudio) args.push_back("--audio");
    args.push_back(tree_.Path("music"));
    const CliResult cli = RunCli(args);
    QCOMPARE(cli.status, 0);
    const std::string windowBytes = ReadWholeFile(windowFile);
    QVERIFY(windowBytes.size() > 50);
    QCOMPARE(windowBytes, ReadWholeFile(tree_.Path("export.cli")));
    ChooseTag("");
  }

  // Compare lists, with Loose match or without, with one list a side or
  // several, leaves each side what `tunevault-cli compare` leaves it: the
  // counts line reads as standard error, each side's Save writes what
  // --own-output and --friend-output write, and Show pairs shows what
  // --pairs writes. A compare as sets: a song the other side holds, on one
  // disk or two, in one spelling or another, is not lacking.
  void comparesAlike_data() {
    QTest::addColumn<Names>("own");
    QTest::addColumn<Names>("friends");
    QTest::addColumn<bool>("loose");
    QTest::addColumn<QString>("counts");
    QTest::newRow("a list against one of other widths and a tag")
        << Names{"own.txt"} << Names{"friend.txt"} << false << "own: 7 left, friend: 1 left, 3 paired (0 loosely)";
    QTest::newRow("loosely, both spellings of a song against one")
        << Names{"own.txt"} << Names{"spelled.txt"} << true
        << "own: 4 left, 6 on both (6 loosely); friend: 1 left, 5 on both (5 loosely)";
    QTest::newRow("the friend holds Help! on two disks")
        << Names{"mine.txt"} << Names{"fa.txt", "fb.txt"} << false
        << "own: 0 left, 2 on both (0 loosely); friend: 1 left, 3 on both (0 loosely)";
    QTest::newRow("my own doubles are not lacking either")
        << Names{"fa.txt", "fb.txt"} << Names{"mine.txt"} << false
        << "own: 1 left, 3 on both (0 loosely); friend: 0 left, 2 on both (0 loosely)";
    QTest::newRow("loosely, one list a side")
        << Names{"mixed.txt"} << Names{"fb.txt"} << true
        << "own: 1 left, 3 on both (3 loosely); friend: 0 left, 2 on both (2 loosely)";
    QTest::newRow("two disks' lists loosely against other spellings")
        << Names{"disk1.txt", "disk2.txt"} << Names{"spelled2.txt"} << true << QString();
  }
  void comparesAlike() {
    QFETCH(Names, own);
    QFETCH(Names, friends);
    QFETCH(bool, loose);
    QFETCH(QString, counts);
    Form3->OpenOwnLists(Paths(own));
    Form3->OpenFriendLists(Paths(friends));
    form3::LooseMatchBox()->setChecked(loose);
    form3::Button3()->click();
    UntickLooseMatch();
    if (!counts.isEmpty()) QCOMPARE(form3::CountsLabel()->text(), counts);
    AnswerDialogsWith(tree_.Path("own-left.window.txt"));
    form3::Button6()->click();
    AnswerDialogsWith(tree_.Path("friend-left.window.txt"));
    form3::Button7()->click();
    QCOMPARE(errors_, std::vector<std::string>{});

    Names args{"compare", tree_.Path(own.front()), tree_.Path(friends.front()), "--own-output",
               tree_.Path("own-left.cli.txt"), "--friend-output", tree_.Path("friend-left.cli.txt")};
    for (size_t i = 1; i < own.size(); ++i) args.insert(args.end(), {"--own", tree_.Path(own[i])});
    for (size_t i = 1; i < friends.size(); ++i) args.insert(args.end(), {"--friend", tree_.Path(friends[i])});
    if (loose) args.insert(args.end(), {"--loose", "--pairs", tree_.Path("pairs.tsv")});
    const CliResult cli = RunCli(args);
    QCOMPARE(cli.status, 0);
    QCOMPARE(cli.err, form3::CountsLabel()->text().toStdString() + "\n");
    for (const char* side : {"own-left", "friend-left"}) {
      const std::string window = ReadWholeFile(tree_.Path(side + std::string(".window.txt")));
      QVERIFY(window.size() > 100);
      QCOMPARE(ReadWholeFile(tree_.Path(side + std::string(".cli.txt"))), window);
    }
    if (!loose) return;
    Form3->ShowPairs();
    QVERIFY(GridOf(form3::PairsView())->table().RowCount() > 2);  // a pair at least
    QCOMPARE("own_artist\town_song\tfriend_artist\tfriend_song\n" + Records(GridOf(form3::PairsView())->table(), 4),
             ReadWholeFile(tree_.Path("pairs.tsv")));
    form3::PairsView()->hide();
  }

  // Doubles of a side of two disks' lists, exact and loose, shows what
  // tunevault-cli doubles writes, and says what it says.
  void doublesAlike() {
    const std::string disk1 = tree_.Path("disk1.txt"), disk2 = tree_.Path("disk2.txt");
    for (const bool loose : {false, true}) {
      Form3->OpenOwnLists({disk1, disk2});
      form3::LooseMatchBox()->setChecked(loose);
      Form3->ShowOwnDoubles();
      UntickLooseMatch();
      Names args{"doubles", disk1, disk2};
      if (loose) args.push_back("--loose");
      const CliResult doubles = RunCli(args);
      QCOMPARE(doubles.status, 0);
      QVERIFY2(!doubles.err.starts_with("0 songs"), doubles.err.c_str());
      QCOMPARE("artist\tsong\tlist\n" + Records(GridOf(form3::DoublesView())->table(), 3), doubles.out);
      QCOMPARE(SummaryOf(form3::DoublesView())->text().toStdString(),
               "Your list: " + doubles.err.substr(0, doubles.err.size() - 1));
      form3::DoublesView()->hide();
    }
  }

  // The find field of a side and tunevault-cli find find the same songs:
  // every word in the artist or the song, spelled as a loose compare reads
  // it.
  void findsAlike_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("found");
    QTest::newRow("ac dc") << "ac dc" << 3;
    QTest::newRow("acdc") << "acdc" << 3;
    QTest::newRow("AC/DC") << "AC/DC" << 3;
    QTest::newRow("bjork joga") << "bjork joga" << 1;
    QTest::newRow("beatles help") << "beatles help" << 1;
    QTest::newRow("help beatles") << "help beatles" << 1;
    QTest::newRow("no such song") << "beatles joga" << 0;
  }
  void findsAlike() {
    QFETCH(QString, text);
    QFETCH(int, found);
    WriteWholeFile(tree_.Path("find1.txt"), "AC/DC - T.N.T.\nBj\xC3\xB6rk - J\xC3\xB3ga\nAC DC - Thunder\n");
    WriteWholeFile(tree_.Path("find2.txt"), "The Beatles - Help!\nACDC - Back in Black\nAbba - SOS\n");
    Form3->OpenOwnLists({tree_.Path("find1.txt"), tree_.Path("find2.txt")});
    SongGrid* grid = form3::StringGrid1();
    grid->findField()->setText(text);
    QAbstractItemModel* model = grid->model();
    const int rows = model->rowCount();
    QCOMPARE(grid->ShownEntries(), found);
    std::string shown = "artist\tsong\tlist\n";
    for (int row = 0; row < rows; ++row) {
      std::string cells[3];
      for (int col = 0; col < 3; ++col) cells[col] = model->data(model->index(row, col)).toString().toStdString();
      if (cells[0].ends_with(' ')) cells[0].pop_back();
      shown += cells[0] + "\t" + cells[1] + "\t" + cells[2] + "\n";
    }
    grid->findField()->clear();
    const CliResult cli = RunCli({"find", text.toStdString(), tree_.Path("find1.txt"), tree_.Path("find2.txt")});
    QCOMPARE(cli.status, found == 0 ? 1 : 0);
    if (found > 0) QCOMPARE(cli.out, shown);
  }

  // Lists in the shapes people send (a mail with a greeting, a heading, a
  // signature and dashes; damaged UTF-16; exports) leave the same side in
  // the window and on the command line, compared with a list of no songs;
  // the window's counts line and standard error say how many lines were
  // skipped, naming the file.
  void listsAsPeopleSendThemOpenAlike_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("skipped");
    QTest::newRow("mail") << "plain-mail.txt" << 6;
    QTest::newRow("damaged UTF-16 list") << "utf16le-damaged.txt" << 0;
    QTest::newRow("damaged UTF-16 plain list") << "utf16be-plain-damaged.txt" << 1;
    QTest::newRow("tsv export") << "export.tsv" << 0;
    QTest::newRow("json export") << "export.json" << 0;
  }
  void listsAsPeopleSendThemOpenAlike() {
    QFETCH(QString, file);
    QFETCH(int, skipped);
    const std::string list = std::string(TUNEVAULT_SHAPES_DIR) + "/" + file.toStdString();
    const std::string none = tree_.Path("none.txt");
    WriteWholeFile(none, "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n"
                         "**        example.org        **\r\n** Do not remove this info ! **\r\n**0\r\n");
    const std::string note =
        skipped == 0 ? "" : std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " skipped in ";

    AnswerDialogsWith(list);
    form3::Button1()->click();
    QCOMPARE(form3::CountsLabel()->text().toStdString(), note.empty() ? "" : note + file.toStdString());
    AnswerDialogsWith(none);
    form3::Button2()->click();
    form3::Button3()->click();
    AnswerDialogsWith(tree_.Path("shape.window.txt"));
    form3::Button6()->click();
    QCOMPARE(errors_, std::vector<std::string>{});

    const CliResult cli = RunCli({"compare", list, none, "--own-output", tree_.Path("shape.cli.txt")});
    QCOMPARE(cli.status, 0);
    const std::string counts = "own: 7 left, friend: 0 left, 0 paired (0 loosely)\n";
    QCOMPARE(form3::CountsLabel()->text().toStdString() + "\n", counts);
    QCOMPARE(cli.err, note.empty() ? counts : "tunevault-cli: " + note + list + "\n" + counts);
    QCOMPARE(ReadWholeFile(tree_.Path("shape.cli.txt")), ReadWholeFile(tree_.Path("shape.window.txt")));
  }
};

QTEST_MAIN(CliWindowTest)
#include "cli_window_test.moc"
