// The Catalogue window and the compare window's catalogue side and "Copy to
// folder...", on a catalogue file and disks of the test's own.
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <string>

#include "tests/filebytes.h"
#include "tests/windowtest.h"
#include "ui/cataloguewindow/cataloguewindow.h"
#include "ui/cataloguewindow/disktablemodel.h"
#include "ui/comparewindow/cataloguedoubles.h"
#include "ui/comparewindow/copytofolder.h"
#include "ui/comparewindow/pairswindow.h"
#include "ui/widgets/songgrid.h"
#include "ui/comparewindow/tform3.h"
#include "ui/widgets/messages.h"

namespace {

// An MP3 file of a few silent frames named "Artist - Song.mp3".
void Song(const std::string& path, size_t frames = 4) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string frame("\xFF\xFB\x90\x64", 4);
  frame.resize(417, '\0');
  std::string bytes;
  for (size_t i = 0; i < frames; ++i) bytes += frame;
  WriteWholeFile(path, bytes);
}

}  // namespace

class CatalogueWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string Path(const std::string& relative) const { return dir_.path().toStdString() + "/" + relative; }
  std::vector<std::string> errors_;

 private slots:
  void initTestCase() {
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(Path("cache")));
    qputenv("TUNEVAULT_DISK_ROOT", QByteArray::fromStdString(Path("root")));
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_.push_back(message); };
  }

  void init() {
    std::filesystem::remove_all(Path("data"));
    std::filesystem::remove_all(Path("disk1"));
    std::filesystem::remove_all(Path("stick"));
    Song(Path("disk1/Abba - SOS.mp3"));
    Song(Path("disk1/album/Queen - Bohemian Rhapsody.mp3"));
    errors_.clear();
  }

  // Add keeps the current folder's disk; whether it is plugged in follows
  // the folder; Rescan of an unplugged disk keeps its songs and says why.
  void addRescanRemove() {
    CatalogueWindow window;
    window.cataloguePath = Path("data/catalogue.sqlite");
    window.currentFolder = [this] { return Path("disk1"); };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QLineEdit*>("labelEdit")->setText("Disk 1");
    QSignalSpy finished(&window, &CatalogueWindow::scanFinished);
    QTest::mouseClick(window.findChild<QPushButton*>("addButton"), Qt::LeftButton);
    QVERIFY(window.Scanning());
    QVERIFY(finished.wait(10000));
    QVERIFY2(errors_.empty(), errors_.empty() ? "" : errors_.front().c_str());
    auto* model = qobject_cast<DiskTableModel*>(window.findChild<QTableView*>("diskTable")->model());
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 0)).toString(), QString("Disk 1"));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QString("Yes"));
    QCOMPARE(model->data(model->index(0, 2)).toString(), QString("2"));

    std::filesystem::rename(Path("disk1"), Path("away"));
    window.Refresh();
    QCOMPARE(model->data(model->index(0, 1)).toString(), QString("No"));
    window.findChild<QTableView*>("diskTable")->selectRow(0);
    QTest::mouseClick(window.findChild<QPushButton*>("rescanButton"), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QCOMPARE(errors_.size(), size_t{1});
    QVERIFY(errors_[0].find("disk 'Disk 1' is not plugged in") != std::string::npos);
    QCOMPARE(model->data(model->index(0, 2)).toString(), QString("2"));
    std::filesystem::rename(Path("away"), Path("disk1"));
  }

  // A damaged catalogue is named, and left as it is.
  void damagedCatalogue() {
    std::filesystem::create_directories(Path("data"));
    WriteWholeFile(Path("data/catalogue.sqlite"), std::string(5000, 'z'));
    CatalogueWindow window;
    window.cataloguePath = Path("data/catalogue.sqlite");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(errors_.size(), size_t{1});
    QVERIFY(errors_[0].find(Path("data/catalogue.sqlite") + ": the catalogue is damaged") == 0);
    QCOMPARE(ReadWholeFile(Path("data/catalogue.sqlite")), std::string(5000, 'z'));
  }

  // The compare window opens the catalogue into the own side, with each
  // disk as the Location, and copies what is left to a folder; Cancel
  // leaves only whole files.
  void openTheCatalogueAndCopyToFolder() {
    CatalogueWindow window;
    window.cataloguePath = Path("data/catalogue.sqlite");
    window.currentFolder = [this] { return Path("disk1"); };
    QSignalSpy finished(&window, &CatalogueWindow::scanFinished);
    window.AddClick();
    QVERIFY(finished.wait(10000));
    std::filesystem::remove_all(Path("disk2"));
    Song(Path("disk2/Yes - Owner.mp3"));
    window.currentFolder = [this] { return Path("disk2"); };
    window.AddClick();
    QVERIFY(finished.wait(10000));
    std::filesystem::rename(Path("disk2"), Path("unplugged"));

    TForm3 form;
    form.OpenCatalogue(true, Path("data/catalogue.sqlite"));
    QVERIFY(form.OwnCatalogue() != nullptr);
    QCOMPARE(form.OwnSide().count, 4);
    QCOMPARE(form.OwnSide().table.ColCount(), 3);  // Location
    QCOMPARE(std::string(form.OwnSide().table.Cell(2, 1)), std::string("disk1"));

    QString told;
    CopyHooks().chooseFolder = [this](QWidget*) { return QString::fromStdString(Path("stick")); };
    CopyHooks().confirm = [](QWidget*, const QString&) { return true; };
    CopyHooks().tell = [&told](QWidget*, const QString& outcome) { told = outcome; };
    form.CopyToFolderClick();
    QVERIFY2(told.startsWith("Copied 2 songs"), qPrintable(told));
    QCOMPARE(ReadWholeFile(Path("stick/album/Queen - Bohemian Rhapsody.mp3")),
             ReadWholeFile(Path("disk1/album/Queen - Bohemian Rhapsody.mp3")));
    // Again: both are there already, and stay.
    form.CopyToFolderClick();
    QVERIFY2(told.startsWith("Nothing to copy"), qPrintable(told));
    QVERIFY2(told.contains("1 song on disks not plugged in: disk2 (1)"), qPrintable(told));
    std::filesystem::rename(Path("unplugged"), Path("disk2"));

    // A copy cancelled as it starts leaves no part of a file.
    std::filesystem::remove_all(Path("stick"));
    CopyHooks().copying = [](QWidget* progress) { qobject_cast<QProgressDialog*>(progress)->cancel(); };
    form.CopyToFolderClick();
    CopyHooks().copying = nullptr;
    QVERIFY2(told.startsWith("Cancelled after copying"), qPrintable(told));
    if (std::filesystem::exists(Path("stick")))
      for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("stick")))
        if (entry.is_regular_file())
          QCOMPARE(ReadWholeFile(entry.path().string()),
                   ReadWholeFile(Path("disk1/") + entry.path().string().substr(Path("stick/").size())));
  }

  // Doubles over the catalogue show each copy's disk and path; a copy's
  // folder opens, and a copy on a disk plugged in goes to the trash, asked
  // first, and the catalogue forgets it.
  void doublesOpenFolderAndMoveToTrash() {
    std::filesystem::remove_all(Path("disk2"));
    Song(Path("disk2/Abba - SOS.mp3"));
    CatalogueWindow window;
    window.cataloguePath = Path("data/catalogue.sqlite");
    QSignalSpy finished(&window, &CatalogueWindow::scanFinished);
    for (const char* disk : {"disk1", "disk2"}) {
      window.currentFolder = [this, disk] { return Path(disk); };
      window.AddClick();
      QVERIFY(finished.wait(10000));
    }
    TForm3 form;
    form.OpenCatalogue(true, Path("data/catalogue.sqlite"));
    form.ShowOwnDoubles();
    const tunevault::CellTexts& shown = GridOf(ControlOf<PairsWindow>(&form, "DoublesView"))->table();
    QCOMPARE(shown.ColCount(), 4);
    QCOMPARE(shown.RowCount(), 4);  // header, two copies, spare row
    QCOMPARE(std::string(shown.Cell(2, 2)), std::string("disk2"));
    QCOMPARE(std::string(shown.Cell(3, 2)), Path("disk2/Abba - SOS.mp3"));

    QString opened, asked;
    CatalogueDoublesHooks().openFolder = [&opened](const QString& folder) { opened = folder; };
    CatalogueDoublesHooks().confirm = [&asked](QWidget*, const QString& question) {
      asked = question;
      return true;
    };
    CatalogueDoublesHooks().trash = [](const QString& path) { return std::filesystem::remove(path.toStdString()); };
    form.OpenDoubleFolder(1);
    QCOMPARE(opened, QString::fromStdString(Path("disk2")));
    form.TrashDouble(1);
    QVERIFY(asked.contains("disk2/Abba - SOS.mp3"));
    QVERIFY(!std::filesystem::exists(Path("disk2/Abba - SOS.mp3")));
    QVERIFY(std::filesystem::exists(Path("disk1/Abba - SOS.mp3")));
    QCOMPARE(form.OwnSide().count, 3);  // the catalogue followed
    QCOMPARE(GridOf(ControlOf<PairsWindow>(&form, "DoublesView"))->table().RowCount(), 2);
  }
};

QTEST_MAIN(CatalogueWindowTest)
#include "cataloguewindow_test.moc"
