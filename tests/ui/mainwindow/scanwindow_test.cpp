// The main window's folder selection and search, driven through its
// handlers and controls over fixture trees.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/scan/fixturetree.h"
#include "tests/scan/openfilelimit.h"
#include "tests/scan/tablecells.h"
#include "tests/tags/taggedmp3.h"
#include "tests/ui/mainwindow/windowsearch.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/drivelist.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

class ScanWindowTest : public QObject {
  Q_OBJECT

 private:
  static QStringList Lines() {
    QStringList lines;
    for (int row = 0; row < form1::dir1()->model()->rowCount(); ++row)
      lines << form1::dir1()->model()->index(row, 0).data().toString();
    return lines;
  }
  static int LineOf(const std::string& path) {
    for (int row = 0; row < form1::dir1()->model()->rowCount(); ++row)
      if (form1::dir1()->FolderAt(row) == path) return row;
    return -1;
  }
  static std::string Trimmed(std::string path) {
    path.pop_back();  // FixtureTree paths end with '/'; the folder list's do not
    return path;
  }
  static void Search(const std::string& folder, bool subdirs) {
    form1::dir1()->OpenFolder(folder);  // false when it is open already
    QCOMPARE(form1::dir1()->directory() + "/", folder + "/");
    form1::CheckBox1()->setChecked(subdirs);
    QVERIFY(SearchAndWait(Form1));
  }

  FixtureTree tree_;
  std::vector<std::string> errors_;

 private slots:
  void initTestCase() {

    tree_.File("three/A - One.mp3", 5243);
    tree_.File("three/B - Two.mp3", 5243);
    tree_.File("three/C - Three.MP3", 131072);
    tree_.File("three/sub/Deep - Song.mp3", 1);
    tree_.File("two/Z - Last.mp3", 1048576);
    tree_.File("two/Y - Other.mp3", 2);
    tree_.File("nothing/readme.txt", 10);
    tree_.File("mixed/A - One.mp3", 5243);
    tree_.File("mixed/Lossless - Rip.FLAC", 1048576);
    tree_.File("mixed/sub/Phone - Memo.m4a", 131072);
    tree_.File("mixed/cover.jpg", 10);
    tree_.Folder("list/beta");
    tree_.Folder("list/Alpha");
    tree_.Folder("list/.hidden");
    tree_.Folder("list/old.tapes");
    tree_.Folder("list/caf\xE9");
    tree_.File("list/file");
    tree_.Link("beta", "list/gamma link");  // a link to a folder can be opened
    tree_.Link("file", "list/file link");
    // The program starts in three: the folder list shows it.
    QVERIFY(QDir::setCurrent(QString::fromStdString(tree_.Path("three"))));
    QVERIFY(ShowMainWindow());
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_.push_back(message); };
  }
  void cleanupTestCase() { DestroyForms(); }
  void init() {
    Form1->ClearButtonClick();
    errors_.clear();
  }

  // First: right after start-up the current folder is empty.
  void searchBeforeAnyFolderIsOpenedSearchesTheShownOne() {
    QCOMPARE(Form1->List().CurrentFolder(), std::string());
    QCOMPARE(form1::dir1()->directory(), std::string(QDir::currentPath().toUtf8().constData()));
    FolderList fresh;  // starts on the working directory
    QCOMPARE(fresh.directory(), Trimmed(tree_.Path("three/")));
    QCOMPARE(form1::dir1()->directory(), fresh.directory());
    form1::CheckBox1()->setChecked(false);
    QVERIFY(SearchAndWait(Form1));
    QCOMPARE(Form1->List().CurrentFolder(), tree_.Path("three/"));
    QCOMPARE(Form1->List().SongCount(), 3);
    QVERIFY(QApplication::overrideCursor() == nullptr);  // no wait cursor: the window answers
  }

  void folderListShowsTheWayDownAndTheSubfolders() {
    const std::string list = Trimmed(tree_.Path("list/"));
    QSignalSpy changes(form1::dir1(), &FolderList::changed);
    QVERIFY(form1::dir1()->OpenFolder(list));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(Form1->List().CurrentFolder(), list);

    QStringList expected{"/"};
    for (const QString& part : QString::fromStdString(list).split('/', Qt::SkipEmptyParts)) expected << part;
    expected << "Alpha" << "beta" << QString::fromUtf8("caf\xE9") << "gamma link" << "old.tapes";
    QCOMPARE(Lines(), expected);
    QCOMPARE(form1::dir1()->currentIndex().row(), LineOf(list));
    QCOMPARE(form1::dir1()->visualRect(form1::dir1()->model()->index(0, 0)).height(), FolderList::kLineHeight);

    // Opening the folder the list is on does nothing.
    QVERIFY(!form1::dir1()->OpenFolder(list + "/"));
    QCOMPARE(changes.count(), 1);
  }

  void doubleClickAndEnterOpenASingleClickOnlyHighlights() {
    const std::string list = Trimmed(tree_.Path("list/"));
    QVERIFY(form1::dir1()->OpenFolder(list) || form1::dir1()->directory() == list);
    QSignalSpy changes(form1::dir1(), &FolderList::changed);
    QWidget* viewport = form1::dir1()->viewport();

    const int beta = LineOf(list + "/beta");
    QVERIFY(beta > 0);
    const QPoint betaCentre = form1::dir1()->visualRect(form1::dir1()->model()->index(beta, 0)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, betaCentre);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(form1::dir1()->currentIndex().row(), beta);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, betaCentre);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(form1::dir1()->directory(), list + "/beta");

    // Back up with Enter on the parent's line, then into the folder whose
    // name is not UTF-8.
    form1::dir1()->setCurrentIndex(form1::dir1()->model()->index(LineOf(list), 0));
    QTest::keyClick(form1::dir1(), Qt::Key_Return);
    QCOMPARE(form1::dir1()->directory(), list);
    form1::dir1()->setCurrentIndex(form1::dir1()->model()->index(LineOf(list + "/caf\xE9"), 0));
    QTest::keyClick(form1::dir1(), Qt::Key_Enter);
    QCOMPARE(form1::dir1()->directory(), list + "/caf\xE9");
    QCOMPARE(Form1->List().CurrentFolder(), list + "/caf\xE9");
    QCOMPARE(changes.count(), 3);
  }

  void anUnreadableFolderIsNotOpened() {
    const std::string before = form1::dir1()->directory();
    QVERIFY(!form1::dir1()->OpenFolder(tree_.Path("vanished")));
    QCOMPARE(form1::dir1()->directory(), before);
    QCOMPARE(errors_.size(), size_t{1});
    QVERIFY(errors_[0].find(tree_.Path("vanished")) != std::string::npos);
  }

  void drivesMoveTheFolderList() {
    const std::string three = Trimmed(tree_.Path("three/"));
    const std::string missing = Trimmed(tree_.Path("missing/"));
    form1::drive1()->SetRoots({{"/", {}}, {three, "MUSIC"}, {missing, {}}}, "/home");
    QCOMPARE(form1::drive1()->currentIndex(), 0);
    QCOMPARE(form1::drive1()->itemText(1), QString::fromStdString(three) + " [MUSIC]");
    QVERIFY(form1::dir1()->OpenFolder(Trimmed(tree_.Path("list/"))));
    QSignalSpy driveChanges(form1::drive1(), &DriveList::changed);
    QSignalSpy folderChanges(form1::dir1(), &FolderList::changed);

    form1::drive1()->Pick(1);
    QCOMPARE(driveChanges.count(), 1);
    QCOMPARE(form1::dir1()->directory(), three);
    QCOMPARE(Form1->List().CurrentFolder(), three);

    form1::drive1()->Pick(1);  // the one shown: nothing
    QCOMPARE(driveChanges.count(), 1);
    QCOMPARE(folderChanges.count(), 1);

    form1::drive1()->Pick(2);  // cannot be read: a message, the folder list stays
    QCOMPARE(form1::drive1()->currentIndex(), 2);
    QCOMPARE(form1::dir1()->directory(), three);
    QCOMPARE(Form1->List().CurrentFolder(), three);
    QCOMPARE(errors_.size(), size_t{1});

    form1::drive1()->SetRoots(DriveList::MountedRoots(), "/");
    QVERIFY(form1::drive1()->count() >= 1);
    QCOMPARE(form1::drive1()->itemText(0).left(1), QString("/"));
  }

  void searchFillsTheTableAndTheLabels() {
    Search(tree_.Path("three"), false);
    QCOMPARE(Form1->List().SongCount(), 3);
    QCOMPARE(Form1->List().Table().RowCount(), 5);
    QCOMPARE(form1::Label3()->text(), QString("3"));
    QCOMPARE(form1::Label4()->text(), QString("0.14 Mb"));  // 141,558 bytes: 0.135000..., rounded once
    // Sorted by artist, the default key.
    QCOMPARE(Form1->List().Table().CellText(0, 1), std::string("A "));
    QCOMPARE(Form1->List().Table().CellText(1, 1), std::string(" One"));
    QCOMPARE(Form1->List().Table().CellText(2, 1), std::string("0.01 Mb"));
    QCOMPARE(Form1->List().Table().CellText(0, 3), std::string("C "));
    QCOMPARE(form1::string1()->model()->rowCount(), 4);  // three entries and the spare row
    QVERIFY(!Form1->List().State().foundAny);

    Form1->ClearButtonClick();
    Search(tree_.Path("three"), true);
    QCOMPARE(Form1->List().SongCount(), 4);
  }

  void successiveSearchesAccumulate() {
    Search(tree_.Path("three"), false);
    Search(tree_.Path("two"), false);
    QCOMPARE(Form1->List().SongCount(), 5);
    QCOMPARE(Form1->List().Table().RowCount(), 7);
    QCOMPARE(form1::Label3()->text(), QString("5"));
    QCOMPARE(form1::Label4()->text(), QString("1.14 Mb"));
    QCOMPARE(Form1->List().Table().CellText(0, 5), std::string("Z "));
  }

  void aSearchThatFindsNothingChangesNothing() {
    Search(tree_.Path("two"), false);
    const QString count = form1::Label3()->text();
    const QString total = form1::Label4()->text();
    Search(tree_.Path("nothing"), true);
    QCOMPARE(Form1->List().SongCount(), 2);
    QCOMPARE(Form1->List().Table().RowCount(), 4);
    QCOMPARE(form1::Label3()->text(), count);
    QCOMPARE(form1::Label4()->text(), total);
    QCOMPARE(Form1->List().CurrentFolder(), tree_.Path("nothing/"));
  }

  // "All audio files" in Extra options adds the other audio files to the
  // next searches, each name cut without its extension; off, the search
  // lists the MP3 files alone, as it always did.
  void allAudioFilesListsEveryFormat() {
    QVERIFY(!Form5->AllAudioFiles());
    Search(tree_.Path("mixed"), true);
    QCOMPARE(Form1->List().SongCount(), 1);
    QCOMPARE(Form1->List().Table().CellText(0, 1), std::string("A "));

    Form1->ClearButtonClick();
    form5::AllAudioFilesBox()->setChecked(true);
    Search(tree_.Path("mixed"), true);
    form5::AllAudioFilesBox()->setChecked(false);
    QCOMPARE(Form1->List().SongCount(), 3);
    QCOMPARE(form1::Label3()->text(), QString("3"));
    QCOMPARE(form1::Label4()->text(), QString("1.13 Mb"));
    QCOMPARE(Form1->List().Table().CellText(0, 2), std::string("Lossless "));
    QCOMPARE(Form1->List().Table().CellText(1, 2), std::string(" Rip"));
    QCOMPARE(Form1->List().Table().CellText(2, 2), std::string("1.00 Mb"));
    QCOMPARE(Form1->List().Table().CellText(0, 3), std::string("Phone "));
    QCOMPARE(Form1->List().Table().CellText(1, 3), std::string(" Memo"));
  }

  // "Names from tags" in Extra options names each row from its file's tags
  // where they give an artist, and from the file's name otherwise;
  // unticked, every row is cut from the file's name, as before.
  void namesFromTagsNameTheRows() {
    taggedmp3::WriteTagsAndNames(tree_.Folder("named"));
    for (const bool tags : {true, false}) {
      Form1->ClearButtonClick();
      form5::NamesFromTagsBox()->setChecked(tags);
      Search(tree_.Path("named"), false);
      form5::NamesFromTagsBox()->setChecked(false);
      std::vector<std::string> rows;
      const tunevault::SongTable& table = Form1->List().Table();
      for (int row = 1; row <= Form1->List().SongCount(); ++row)
        rows.push_back(table.CellText(0, row) + "/" + table.CellText(1, row));
      std::sort(rows.begin(), rows.end());
      if (tags) {
        QCOMPARE(rows, (std::vector<std::string>{"Abba / SOS", "Band / Song", "Beatles / Help!",
                                                 "Bj\xC3\xB6rk / J\xC3\xB3ga", "The Beatles / Help!", "text.mp3/"}));
      } else {
        QCOMPARE(rows, (std::vector<std::string>{"01 / Help!", "Abba / SOS", "Band / Song", "bjork.mp3/", "text.mp3/",
                                                 "track01.mp3/"}));
      }
    }
  }

  // A tags search whose scan cache (in a cache folder of the test's own)
  // is damaged lists what it would list without one, and says under the
  // grid that the cache was set aside; the next search, over the cache made
  // anew, says nothing, and Clear list takes the word away.
  void aDamagedScanCacheIsToldUnderTheGrid() {
    for (int i = 0; i < 3; ++i) {
      const std::string path = tree_.Folder("tagged") + "track" + std::to_string(i) + ".mp3";
      taggedmp3::WriteMp3(path);
      taggedmp3::TagId3v1(path, "Band", ("Tune " + std::to_string(i)).c_str());
    }
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(tree_.Path("cache")));
    const std::string cache = tree_.Folder("cache/tunevault") + "scan-cache.sqlite";
    WriteWholeFile(cache, std::string(4096, '\x13'));
    form5::NamesFromTagsBox()->setChecked(true);
    const auto restore = qScopeGuard([&] {
      form5::NamesFromTagsBox()->setChecked(false);
      qputenv("XDG_CACHE_HOME", cacheHome);
    });

    Search(tree_.Path("tagged"), false);
    QCOMPARE(Form1->List().SongCount(), 3);
    QCOMPARE(Form1->List().Table().CellText(0, 1), std::string("Band "));
    const std::vector<std::string> listed = TableCells(Form1->List().Table());
    QVERIFY(std::find(listed.begin(), listed.end(), " Tune 2") != listed.end());
    QVERIFY(form1::searchFolderLabel()->isVisible());
    QCOMPARE(form1::searchFolderLabel()->text(),
             QString("The scan cache was damaged: it was set aside and made anew."));
    QCOMPARE(form1::searchFolderLabel()->toolTip(),
             QString::fromStdString("The scan cache " + cache + " was damaged; it was set aside as " + cache +
                                    ".damaged and is made anew."));
    QVERIFY(std::filesystem::exists(cache + ".damaged"));
    QVERIFY(errors_.empty());

    Form1->ClearButtonClick();
    QVERIFY(!form1::searchFolderLabel()->isVisible());
    Search(tree_.Path("tagged"), false);
    QVERIFY(TableCells(Form1->List().Table()) == listed);
    QVERIFY(!form1::searchFolderLabel()->isVisible());
  }

  // A search that runs out of descriptors says so and adds nothing: the
  // table, the counters and the folder stay as they were.
  void aSearchWithoutDescriptorsFailsAndAddsNothing() {
    Search(tree_.Path("two"), false);
    const std::vector<std::string> before{Form1->List().Table().CellText(0, 1), Form1->List().Table().CellText(0, 2)};
    form1::dir1()->OpenFolder(tree_.Path("three"));
    const std::string folder = Form1->List().CurrentFolder();
    form1::CheckBox1()->setChecked(true);
    struct rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = LimitLeaving(0);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const bool ended = SearchAndWait(Form1);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(ended);
    QCOMPARE(errors_.size(), size_t{1});
    QCOMPARE(errors_[0], "Cannot read " + Trimmed(tree_.Path("three/")) +
                             ": Too many open files. The search could not go on and added nothing.");
    QCOMPARE(Form1->List().SongCount(), 2);
    QCOMPARE(Form1->List().Table().RowCount(), 4);
    QCOMPARE(form1::Label3()->text(), QString("2"));
    const tunevault::SongTable& table = Form1->List().Table();
    QCOMPARE((std::vector<std::string>{table.CellText(0, 1), table.CellText(0, 2)}), before);
    QCOMPARE(Form1->List().CurrentFolder(), folder);
    QVERIFY(form1::searchButton()->text() == "Search");
  }

  // The window keeps no folder queue between searches: ticking and
  // unticking Sub-dirs changes nothing of the list or the current folder,
  // and the next search reads the box as it then stands.
  void subdirsOnlySaysWhatTheNextSearchReads() {
    Search(tree_.Path("three"), false);
    const std::vector<std::string> cells = TableCells(Form1->List().Table());
    const std::string folder = Form1->List().CurrentFolder();
    QTest::mouseClick(form1::CheckBox1(), Qt::LeftButton);
    QVERIFY(form1::CheckBox1()->isChecked());
    QTest::mouseClick(form1::CheckBox1(), Qt::LeftButton);
    QVERIFY(!form1::CheckBox1()->isChecked());
    QCOMPARE(TableCells(Form1->List().Table()), cells);
    QCOMPARE(Form1->List().CurrentFolder(), folder);
    QTest::mouseClick(form1::CheckBox1(), Qt::LeftButton);
    QVERIFY(SearchAndWait(Form1));
    QCOMPARE(Form1->List().SongCount(), 3 + 4);  // three again, and its sub-folder
  }
};

QTEST_MAIN(ScanWindowTest)
#include "scanwindow_test.moc"
