// The command line and the windows write the same bytes for the same work,
// where the two front ends differ: the main window and `tunevault-cli scan`
// drive one main list (mainlist_test checks its workflow and that its two
// forms of rows give the same bytes), so here each control reaches it as
// its option does (Sub-dirs and --subdirs, the sort menu and --sort and
// --inverted, one Search per folder and the FOLDER list, the Extra options
// tag and --tag, Names from tags and --tags, All audio files and --audio)
// and the counters under the table read as the summary on standard error;
// and the compare window (open both lists, Compare lists, save both sides)
// against `tunevault-cli compare`.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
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

Q_DECLARE_METATYPE(std::vector<std::string>)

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
  // Searches music and every folder below it, sorted by artist without a
  // tag, and saves the list with Save List as `path`; false when the search
  // did not end.
  bool SaveMusicList(const std::string& path) {
    ChooseSort("artist", false);
    ChooseTag("");
    form1::CheckBox1()->setChecked(true);
    form1::OpenFolder(tree_.Path("music"));
    if (!SearchAndWait(Form1)) return false;
    AnswerDialogsWith(path);
    Form1->SaveButtonClick();
    return true;
  }
  // Opens both lists in the compare window, presses Compare lists with Loose
  // match ticked for it when `loose`, and saves each side with its Save.
  // Unticking the box after a compare would compare again; the tests untick
  // it quietly, for the next one.
  static void UntickLooseMatch() {
    const QSignalBlocker quiet(form3::LooseMatchBox());
    form3::LooseMatchBox()->setChecked(false);
  }
  static void CompareInWindow(const std::string& own, const std::string& friends, bool loose,
                              const std::string& ownLeft, const std::string& friendLeft) {
    AnswerDialogsWith(own);
    Form3->Button1Click();
    AnswerDialogsWith(friends);
    Form3->Button2Click();
    if (loose) form3::LooseMatchBox()->setChecked(true);
    Form3->Button3Click();
    if (loose) UntickLooseMatch();
    AnswerDialogsWith(ownLeft);
    Form3->Button6Click();
    AnswerDialogsWith(friendLeft);
    Form3->Button7Click();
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
    tree_.File("other/Zappa - Peaches.mp3", 2);
    tree_.File("other/Abba - SOS.mp3", 3620864);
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
    QTest::addColumn<std::vector<std::string>>("folders");
    QTest::addColumn<bool>("subdirs");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QString>("tag");
    const std::string music = tree_.Path("music"), other = tree_.Path("other");
    QTest::newRow("one folder") << std::vector{music} << false << "artist" << false << "";
    QTest::newRow("sub-dirs") << std::vector{music} << true << "artist" << false << "";
    QTest::newRow("two searches, inverted") << std::vector{music, other} << true << "artist" << true << "";
    QTest::newRow("songname") << std::vector{other, music} << true << "songname" << false << "";
    QTest::newRow("size inverted") << std::vector{music, other} << true << "size" << true << "";
    QTest::newRow("UTF-8 tag of ten") << std::vector{music} << true << "size" << false << "caf\u00e9 caf\u00e9!";
    QTest::newRow("nothing found") << std::vector{tree_.Path("music/Vol. 2/none")} << true << "artist" << false
                                   << "";
  }
  void scanWritesWhatSaveListWrites() {
    QFETCH(std::vector<std::string>, folders);
    QFETCH(bool, subdirs);
    QFETCH(QString, key);
    QFETCH(bool, inverted);
    QFETCH(QString, tag);
    tree_.Folder("music/Vol. 2/none");

    ChooseSort(key, inverted);
    ChooseTag(tag);
    form1::CheckBox1()->setChecked(subdirs);
    for (const std::string& folder : folders) {
      form1::OpenFolder(folder);  // as opening it in the folder list does
      QVERIFY(SearchAndWait(Form1));
    }
    const std::string windowList = tree_.Path("window.txt");
    AnswerDialogsWith(windowList);
    Form1->SaveButtonClick();
    QCOMPARE(errors_, std::vector<std::string>{});

    std::vector<std::string> args{"scan", "--sort", key.toStdString(), "--output", tree_.Path("cli.txt")};
    if (subdirs) args.push_back("--subdirs");
    if (inverted) args.push_back("--inverted");
    if (!tag.isEmpty()) args.insert(args.end(), {"--tag", tag.toStdString()});
    args.insert(args.end(), folders.begin(), folders.end());
    const CliResult cli = RunCli(args);
    QCOMPARE(cli.status, 0);
    QCOMPARE(cli.err, std::to_string(Form1->List().SongCount()) + " files, " +
                          (Form1->List().SongCount() ? form1::Label4()->text().toStdString() : "0.00 Mb") + "\n");
    const std::string windowBytes = ReadWholeFile(windowList);
    QVERIFY(windowBytes.size() > 100);
    QCOMPARE(ReadWholeFile(tree_.Path("cli.txt")), windowBytes);
  }

  void compareWritesWhatTheCompareWindowWrites() {
    // The own list saved from the main window; the friend's written by the
    // command line with other widths and a tag, from an overlapping search.
    const std::string own = tree_.Path("own.txt"), friends = tree_.Path("friend.txt");
    QVERIFY(SaveMusicList(own));
    QCOMPARE(RunCli({"scan", "--tag", "CD 2", "--output", friends, tree_.Path("other"), tree_.Path("music/rock")})
                 .status,
             0);

    CompareInWindow(own, friends, false, tree_.Path("own-left.window.txt"), tree_.Path("friend-left.window.txt"));
    QCOMPARE(errors_, std::vector<std::string>{});

    const CliResult cli = RunCli({"compare", own, friends, "--own-output", tree_.Path("own-left.cli.txt"),
                                  "--friend-output", tree_.Path("friend-left.cli.txt")});
    QCOMPARE(cli.status, 0);
    QCOMPARE(cli.err, "own: " + std::to_string(Form3->OwnSide().count - 1) + " left, friend: " +
                          std::to_string(Form3->FriendSide().count - 1) + " left, 3 paired (0 loosely)\n");
    QCOMPARE(Form3->OwnSide().count - 1, 7);     // Abba and the two Band songs are on both lists
    QCOMPARE(Form3->FriendSide().count - 1, 1);  // Zappa
    QCOMPARE(ReadWholeFile(tree_.Path("own-left.cli.txt")), ReadWholeFile(tree_.Path("own-left.window.txt")));
    QCOMPARE(ReadWholeFile(tree_.Path("friend-left.cli.txt")), ReadWholeFile(tree_.Path("friend-left.window.txt")));
  }

  // "Loose match" in the window and --loose on the command line take the
  // same songs and write the same sides, and say the same counts. A loose
  // compare is one of sets: both of the own list's spellings of Abba's SOS
  // go against the friend's one.
  void looseCompareWritesWhatTheCompareWindowWrites() {
    tree_.File("spelled/ABBA - sos.mp3", 1);
    tree_.File("spelled/Cafe del Mar - Ete.mp3", 1);
    tree_.File("spelled/Bade - byte.mp3", 1);
    tree_.File("spelled/band - song (live).mp3", 1);
    tree_.File("spelled/The Doors - Riders!.mp3", 1);
    tree_.File("spelled/Zappa - Peaches.mp3", 1);
    const std::string own = tree_.Path("own.txt"), friends = tree_.Path("spelled.txt");
    QVERIFY(SaveMusicList(own));
    QCOMPARE(RunCli({"scan", "--output", friends, tree_.Path("spelled")}).status, 0);

    CompareInWindow(own, friends, true, tree_.Path("own-loose.window.txt"), tree_.Path("friend-loose.window.txt"));
    QCOMPARE(errors_, std::vector<std::string>{});
    QCOMPARE(form3::CountsLabel()->text(), QString("own: 4 left, 6 on both (6 loosely); friend: 1 left, 5 on both (5 loosely)"));

    const CliResult cli = RunCli({"compare", "--loose", own, friends, "--own-output", tree_.Path("own-loose.cli.txt"),
                                  "--friend-output", tree_.Path("friend-loose.cli.txt")});
    QCOMPARE(cli.status, 0);
    QCOMPARE(cli.err, form3::CountsLabel()->text().toStdString() + "\n");
    QCOMPARE(ReadWholeFile(tree_.Path("own-loose.cli.txt")), ReadWholeFile(tree_.Path("own-loose.window.txt")));
    QCOMPARE(ReadWholeFile(tree_.Path("friend-loose.cli.txt")), ReadWholeFile(tree_.Path("friend-loose.window.txt")));
  }

  // A compare as sets: a song the other side holds, on one disk or two, in
  // one spelling or another, is not lacking. The window's grids and counts
  // line and the command line's sides and standard error agree.
  void comparesAsSetsAlike_data() {
    QTest::addColumn<std::vector<std::string>>("own");
    QTest::addColumn<std::vector<std::string>>("friends");
    QTest::addColumn<bool>("loose");
    QTest::addColumn<std::string>("ownLeft");
    QTest::addColumn<std::string>("friendLeft");
    QTest::addColumn<std::string>("counts");
    using Lists = std::vector<std::string>;
    QTest::newRow("the friend holds Help! on two disks")
        << Lists{"mine.txt"} << Lists{"fa.txt", "fb.txt"} << false << std::string()
        << std::string("Abba\tSOS\tfa.txt\n")
        << std::string("own: 0 left, 2 on both (0 loosely); friend: 1 left, 3 on both (0 loosely)");
    QTest::newRow("my own doubles are not lacking either")
        << Lists{"fa.txt", "fb.txt"} << Lists{"mine.txt"} << false << std::string("Abba\tSOS\tfa.txt\n")
        << std::string() << std::string("own: 1 left, 3 on both (0 loosely); friend: 0 left, 2 on both (0 loosely)");
    QTest::newRow("loosely, one list a side")
        << Lists{"spelled.txt"} << Lists{"fb.txt"} << true << std::string("Abba\tSOS\tspelled.txt\n")
        << std::string() << std::string("own: 1 left, 3 on both (3 loosely); friend: 0 left, 2 on both (2 loosely)");
  }
  void comparesAsSetsAlike() {
    QFETCH(std::vector<std::string>, own);
    QFETCH(std::vector<std::string>, friends);
    QFETCH(bool, loose);
    QFETCH(std::string, ownLeft);
    QFETCH(std::string, friendLeft);
    QFETCH(std::string, counts);
    WriteWholeFile(tree_.Path("mine.txt"), "The Beatles - Help!\nQueen - Bohemian Rhapsody\n");
    WriteWholeFile(tree_.Path("fa.txt"), "The Beatles - Help!\nAbba - SOS\n");
    WriteWholeFile(tree_.Path("fb.txt"), "The Beatles - Help!\nQueen - Bohemian Rhapsody\n");
    WriteWholeFile(tree_.Path("spelled.txt"), "Beatles - Help\nTHE BEATLES - HELP!\nQUEEN - Bohemian Rhapsody\nAbba - SOS\n");
    const auto paths = [this](const std::vector<std::string>& names) {
      std::vector<std::string> out;
      for (const std::string& name : names) out.push_back(tree_.Path(name));
      return out;
    };
    // A grid's rows as tsv records with each entry's list, without the
    // spaces around the " - " that the grid keeps.
    const auto records = [](const tunevault::CellTexts& table, const std::string& list) {
      std::string out;
      for (int row = 1; row + 1 < table.RowCount(); ++row) {
        std::string artist(table.Cell(0, row)), song(table.Cell(1, row));
        if (artist.ends_with(' ')) artist.pop_back();
        if (song.starts_with(' ')) song.erase(0, 1);
        out += artist + "\t" + song + "\t" + (table.ColCount() > 2 ? std::string(table.Cell(2, row)) : list) + "\n";
      }
      return out;
    };
    Form3->OpenOwnLists(paths(own));
    Form3->OpenFriendLists(paths(friends));
    form3::LooseMatchBox()->setChecked(loose);
    Form3->Button3Click();
    UntickLooseMatch();
    QCOMPARE(form3::CountsLabel()->text().toStdString(), counts);
    QCOMPARE(records(Form3->OwnSide().table, own.front()), ownLeft);
    QCOMPARE(records(Form3->FriendSide().table, friends.front()), friendLeft);

    std::vector<std::string> args{"compare", tree_.Path(own.front()), tree_.Path(friends.front()), "--format", "tsv"};
    for (size_t i = 1; i < own.size(); ++i) args.insert(args.end(), {"--own", tree_.Path(own[i])});
    for (size_t i = 1; i < friends.size(); ++i) args.insert(args.end(), {"--friend", tree_.Path(friends[i])});
    if (loose) args.push_back("--loose");
    for (const bool ownSide : {true, false}) {
      std::vector<std::string> side = args;
      side.insert(side.end(), {ownSide ? "--own-output" : "--friend-output", "-"});
      const CliResult cli = RunCli(side);
      QCOMPARE(cli.status, 0);
      QCOMPARE(cli.err, counts + "\n");
      QCOMPARE(cli.out, "artist\tsong\tlist\n" + (ownSide ? ownLeft : friendLeft));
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

  // A side of two disks' lists: the window's Location column, its pairs and
  // doubles windows and its saves give what find, doubles and compare with
  // --own, --pairs and --format tsv give on the command line.
  void severalListsASideAgreeWithTheCommandLine() {
    tree_.File("spelled2/ABBA - sos.mp3", 1);
    tree_.File("spelled2/The Doors - Riders!.mp3", 1);
    tree_.File("spelled2/Yes - Owner.mp3", 1);
    const std::string disk1 = tree_.Path("disk1.txt"), disk2 = tree_.Path("disk2.txt"),
                      friends = tree_.Path("spelled2.txt");
    QCOMPARE(RunCli({"scan", "-s", "--tag", "Disk 1", "--output", disk1, tree_.Path("music")}).status, 0);
    QCOMPARE(RunCli({"scan", "--output", disk2, tree_.Path("other")}).status, 0);
    QCOMPARE(RunCli({"scan", "--output", friends, tree_.Path("spelled2")}).status, 0);
    // A window grid's rows as tsv records with their lists, the artist
    // without the space the list keeps before " - ".
    const auto records = [](const tunevault::CellTexts& table, int columns) {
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
    };

    for (const bool loose : {false, true}) {
      Form3->OpenOwnLists({disk1, disk2});
      form3::LooseMatchBox()->setChecked(loose);
      Form3->ShowOwnDoubles();
      std::vector<std::string> doublesArgs{"doubles", disk1, disk2};
      if (loose) doublesArgs.push_back("--loose");
      const CliResult doubles = RunCli(doublesArgs);
      QCOMPARE(doubles.status, 0);
      QVERIFY2(!doubles.err.starts_with("0 songs"), doubles.err.c_str());
      QCOMPARE("artist\tsong\tlist\n" + records(GridOf(form3::DoublesView())->table(), 3), doubles.out);
      QCOMPARE(SummaryOf(form3::DoublesView())->text().toStdString(), "Your list: " + doubles.err.substr(0, doubles.err.size() - 1));
      form3::DoublesView()->hide();
    }

    Form3->OpenFriendList(friends);
    form3::LooseMatchBox()->setChecked(true);
    Form3->Button3Click();
    Form3->ShowPairs();
    AnswerDialogsWith(tree_.Path("own.window.txt"));
    Form3->Button6Click();
    UntickLooseMatch();
    QCOMPARE(errors_, std::vector<std::string>{});

    const CliResult cli = RunCli({"compare", "--loose", disk1, friends, "--own", disk2, "--pairs",
                                  tree_.Path("pairs.tsv"), "--own-output", tree_.Path("own.cli.txt")});
    QCOMPARE(cli.status, 0);
    QCOMPARE(cli.err, form3::CountsLabel()->text().toStdString() + "\n");
    QCOMPARE(ReadWholeFile(tree_.Path("own.cli.txt")), ReadWholeFile(tree_.Path("own.window.txt")));
    QCOMPARE("own_artist\town_song\tfriend_artist\tfriend_song\n" + records(GridOf(form3::PairsView())->table(), 4),
             ReadWholeFile(tree_.Path("pairs.tsv")));
    QVERIFY(GridOf(form3::PairsView())->table().RowCount() > 3);  // at least two pairs
    form3::PairsView()->hide();
    const CliResult left = RunCli({"compare", "-l", disk1, friends, "--own", disk2, "--format", "tsv", "--own-output", "-"});
    QCOMPARE(left.status, 0);
    QCOMPARE("artist\tsong\tlist\n" + records(Form3->OwnSide().table, 3), left.out);
    QCOMPARE(Form3->OwnSide().table.ColCount(), 3);
  }

  // Lists in the shapes people send (a mail with a greeting, a heading, a
  // signature and dashes; damaged UTF-16) open with the same entries in the
  // window and on the command line: each compared with a list of no songs
  // leaves the same side, and with the Tunevault list of the same songs
  // pairs them all. The window's counts line and standard error say how
  // many lines were skipped, naming the file.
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
    const std::string shapes = TUNEVAULT_SHAPES_DIR;
    const std::string list = shapes + "/" + file.toStdString(), songs = shapes + "/songs.txt";
    const std::string none = tree_.Path("none.txt");
    WriteWholeFile(none, "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n"
                         "**        example.org        **\r\n** Do not remove this info ! **\r\n**0\r\n");
    const std::string note =
        skipped == 0 ? "" : std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " skipped in ";

    AnswerDialogsWith(list);
    Form3->Button1Click();
    QCOMPARE(form3::CountsLabel()->text().toStdString(), note.empty() ? "" : note + file.toStdString());
    AnswerDialogsWith(none);
    Form3->Button2Click();
    Form3->Button3Click();
    QCOMPARE(Form3->OwnSide().count - 1, 7);
    AnswerDialogsWith(tree_.Path("shape.window.txt"));
    Form3->Button6Click();
    QCOMPARE(errors_, std::vector<std::string>{});

    const CliResult cli = RunCli({"compare", list, none, "--own-output", tree_.Path("shape.cli.txt")});
    QCOMPARE(cli.status, 0);
    const std::string counts = "own: 7 left, friend: 0 left, 0 paired (0 loosely)\n";
    QCOMPARE(cli.err, note.empty() ? counts : "tunevault-cli: " + note + list + "\n" + counts);
    QCOMPARE(ReadWholeFile(tree_.Path("shape.cli.txt")), ReadWholeFile(tree_.Path("shape.window.txt")));
    const CliResult paired = RunCli({"compare", list, songs});
    QCOMPARE(paired.status, 0);
    QVERIFY(paired.err.ends_with("own: 0 left, friend: 0 left, 7 paired (0 loosely)\n"));
  }

  // "Names from tags" in Extra options and --tags on the command line give
  // the same rows and so the same list; unticked, the list is the one cut
  // from the file names, as before.
  void tagsScanWritesWhatSaveListWrites() {
    using TagLib::ID3v2::v3;
    using TagLib::ID3v2::v4;
    tree_.Folder("tagged");
    auto mp3 = [this](const std::string& name) {
      taggedmp3::WriteMp3(tree_.Path("tagged/" + name));
      return tree_.Path("tagged/" + name);
    };
    taggedmp3::TagId3v2(mp3("track01.mp3"), "The Beatles", "Help!", v3, TagLib::String::UTF16);
    taggedmp3::TagId3v1(mp3("01 - Help!.mp3"), "Beatles", "Help!");
    taggedmp3::TagId3v2(mp3("Abba - SOS.mp3"), "Abba", nullptr, v4, TagLib::String::UTF8);
    taggedmp3::TagId3v2(mp3("bjork.mp3"), "Bj\xC3\xB6rk", "J\xC3\xB3ga", v4, TagLib::String::UTF8);
    WriteWholeFile(tree_.Path("tagged/text.mp3"), "not audio");
    taggedmp3::TagId3v2(tree_.Path("tagged/text.mp3"), "Text", "File", v4, TagLib::String::UTF8);
    tree_.File("tagged/Band - Song.mp3", 5243);

    ChooseSort("artist", false);
    ChooseTag("");
    form1::CheckBox1()->setChecked(false);
    for (const bool tags : {true, false}) {
      Form1->ClearButtonClick();
      form5::NamesFromTagsBox()->setChecked(tags);
      form1::OpenFolder(tree_.Path("tagged"));
      QVERIFY(SearchAndWait(Form1));
      form5::NamesFromTagsBox()->setChecked(false);
      QCOMPARE(Form1->List().SongCount(), 6);
      std::vector<std::string> artists;
      const tunevault::SongTable& table = Form1->List().Table();
      for (int row = 1; row <= 6; ++row) artists.push_back(table.CellText(0, row) + "/" + table.CellText(1, row));
      if (tags) {
        QCOMPARE(artists, (std::vector<std::string>{"Abba / SOS", "Band / Song", "Beatles / Help!",
                                                    "Bj\xC3\xB6rk / J\xC3\xB3ga", "text.mp3/", "The Beatles / Help!"}));
      } else {
        QCOMPARE(artists, (std::vector<std::string>{"01 / Help!", "Abba / SOS", "Band / Song", "bjork.mp3/", "text.mp3/",
                                                    "track01.mp3/"}));
      }
      const std::string windowList = tree_.Path(tags ? "tags.window.txt" : "names.window.txt");
      AnswerDialogsWith(windowList);
      Form1->SaveButtonClick();
      QCOMPARE(errors_, std::vector<std::string>{});

      std::vector<std::string> args{"scan", "--output", tree_.Path(tags ? "tags.cli.txt" : "names.cli.txt")};
      if (tags) args.push_back("--tags");
      args.push_back(tree_.Path("tagged"));
      const CliResult cli = RunCli(args);
      QCOMPARE(cli.status, 0);
      QCOMPARE(cli.err, "6 files, " + form1::Label4()->text().toStdString() + "\n");
      QCOMPARE(ReadWholeFile(tree_.Path(tags ? "tags.cli.txt" : "names.cli.txt")), ReadWholeFile(windowList));
    }
  }

  // "All audio files" and --audio give the same list, with names from tags
  // or not.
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

  void saveListOffersEachFormInItsTypeList() {
    std::vector<FileDialogOptions> asked;
    FileDialog::Ask() = [&asked](QWidget*, const FileDialogOptions& options, const QString&) -> std::optional<QString> {
      asked.push_back(options);
      return std::nullopt;
    };
    Form1->SaveButtonClick();
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].filter, QString("Text (*.txt)|*.txt"));
    QCOMPARE(asked[0].defaultSuffix, QString("txt"));
    QStringList endings;
    for (const QString& filter : asked[0].moreFilters) endings << filter.section('|', 1);
    QCOMPARE(endings, QStringList({"*.tsv", "*.csv", "*.json", "*.m3u *.m3u8", "*.html"}));
  }

  void audioWritesWhatAllAudioFilesWrites() {
    tree_.File("audio/Blur - Song 2.flac", 1048576);
    tree_.File("audio/sub/Cure - Lovesong.M4A", 131072);
    tree_.File("audio/Dido.opus", 5243);
    tree_.File("audio/Abba - SOS.mp3", 3620864);
    tree_.File("audio/cover.jpg", 10);
    ChooseSort("artist", false);
    ChooseTag("");
    form1::CheckBox1()->setChecked(true);
    for (const bool tags : {false, true}) {
      Form1->ClearButtonClick();
      form5::NamesFromTagsBox()->setChecked(tags);
      form5::AllAudioFilesBox()->setChecked(true);
      form1::OpenFolder(tree_.Path("audio"));
      QVERIFY(SearchAndWait(Form1));
      form5::NamesFromTagsBox()->setChecked(false);
      form5::AllAudioFilesBox()->setChecked(false);
      QCOMPARE(Form1->List().SongCount(), 4);
      const std::string windowList = tree_.Path("audio.window.txt");
      AnswerDialogsWith(windowList);
      Form1->SaveButtonClick();
      QCOMPARE(errors_, std::vector<std::string>{});
      std::vector<std::string> args{"scan", "-s", "--audio", "--output", tree_.Path("audio.cli.txt")};
      if (tags) args.push_back("--tags");
      args.push_back(tree_.Path("audio"));
      const CliResult cli = RunCli(args);
      QCOMPARE(cli.status, 0);
      QCOMPARE(ReadWholeFile(tree_.Path("audio.cli.txt")), ReadWholeFile(windowList));
    }
    form1::CheckBox1()->setChecked(false);
  }
};

QTEST_MAIN(CliWindowTest)
#include "cli_window_test.moc"
