// Save List on the main window: the dialog it asks, what it writes with and
// without the location tag, and what a cancel or a failure leaves.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "listfile/songlist.h"
#include "tests/windowtest.h"
#include "ui/app/forms.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/textbytes.h"

// Drives the main window's Save button with the file dialog and the error display replaced by
// hooks, so no test waits for a user. Answer() sets what the dialog returns, and the hooks record
// what was asked and which errors were shown. init() puts back the two-song table with width 0 and
// empties both records before each test, but the dialog's answer stays until the next Answer().
// Saved files are compared byte for byte with text that SongListText builds from the same table.
class SaveListTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::vector<std::string> errors_;
  std::vector<FileDialogOptions> asked_;

  // The dialog answers with `name` in the test folder, or cancels.
  void Answer(std::optional<QString> name) {
    // `name` is captured by value because the hook runs later, during the save, when Answer() has
    // already returned.
    FileDialog::Ask() = [this, name](QWidget*, const FileDialogOptions& options, const QString&) {
      asked_.push_back(options);
      return name ? std::optional<QString>(dir_.filePath(*name)) : std::nullopt;
    };
  }

  static QByteArray Contents(const QString& path) {
    QFile file(path);
    // A marker, not an empty array, so that a file never written cannot pass for an empty one.
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
  }

  // Shows two songs, under the artist width `width` of an earlier save
  // (0: none), and the first artist `first`.
  static void ShowSongs(int width, const std::string& first = "Abba ") {
    FillMainTable({{first, " SOS", "0.01 Mb"}, {"Beatles ", " Help", "1.00 Mb"}}, width);
    QCOMPARE(Form1->List().ArtistWidth(), width);
  }

  static QByteArray Expected(std::string_view tag) {
    // Starts at 0 for each call and is dropped afterwards, so the expected text does not depend on
    // a width kept by the window.
    int width = 0;
    const std::string text = tunevault::SongListText(Form1->List().Table(), Form1->List().SongCount(), tag, width);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateForms();
    ShowErrorHook() = [this](QWidget*, const std::string& message) { errors_.push_back(message); };
  }
  void cleanupTestCase() { DestroyForms(); }
  void init() {
    errors_.clear();
    asked_.clear();
    Form5->FormCreate();
    ShowSongs(0);
  }

  void asksTheSaveListDialog() {
    Answer(std::nullopt);
    Form1->SaveButtonClick();
    QCOMPARE(asked_.size(), size_t{1});
    QCOMPARE(asked_[0].filter, QString("Text (*.txt)|*.txt"));
    QCOMPARE(asked_[0].defaultSuffix, QString("txt"));
    QVERIFY(asked_[0].save);
    QVERIFY(asked_[0].confirmOverwrite);
    // Each form scan --format writes is offered after the song list's type.
    QStringList endings;
    // Drops the description before the first '|' and keeps the patterns: "Text (*.txt)|*.txt"
    // would give "*.txt".
    for (const QString& filter : asked_[0].moreFilters) endings << filter.section('|', 1);
    QCOMPARE(endings, QStringList({"*.tsv", "*.csv", "*.json", "*.m3u *.m3u8", "*.html"}));
  }

  void writesTheTagInForce_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("written");
    QTest::newRow("no tag at start") << "false" << "" << "";
    QTest::newRow("tag in force") << "true" << "Cd1" << "Cd1";
    QTest::newRow("blanks in force") << "true" << "  " << "  ";
    QTest::newRow("flag true, empty tag") << "true" << "" << "";
    // The flag counts only when spelled exactly "true", so with a capital the tag is left out.
    QTest::newRow("flag True") << "True" << "Cd1" << "";
    QTest::newRow("flag false") << "false" << "Cd1" << "";
  }
  void writesTheTagInForce() {
    QFETCH(QString, flag);
    QFETCH(QString, tag);
    QFETCH(QString, written);
    form5::Edit1()->setText(tag);
    form5::Edit2()->setText(flag);
    // Each row writes its own file, as "tag in force" gives list-tag-in-force.txt, so one row's
    // output cannot satisfy another.
    const QString name = QString("list-%1.txt").arg(QTest::currentDataTag()).replace(' ', '-');
    Answer(name);
    Form1->SaveButtonClick();
    QVERIFY(errors_.empty());
    QCOMPARE(Contents(dir_.filePath(name)), Expected(StoredText(written)));
    // "Beatles " has 8 characters with its trailing blank, against 5 in "Abba "; init() had left
    // 0.
    QCOMPARE(Form1->List().ArtistWidth(), 8);
  }

  void cancelWritesNothing() {
    const QString name = "cancelled.txt";
    Answer(name);
    Form1->SaveButtonClick();
    const QByteArray saved = Contents(dir_.filePath(name));
    // Both the table and the width now differ from the first save, so a save that went ahead
    // despite the cancel would show in the file or the width.
    ShowSongs(3, "Changed ");
    Answer(std::nullopt);
    Form1->SaveButtonClick();
    QCOMPARE(Contents(dir_.filePath(name)), saved);
    QCOMPARE(Form1->List().ArtistWidth(), 3);
    QVERIFY(errors_.empty());
  }

  void failureShowsTheMessageAndKeepsTheWidth() {
    Answer("missing-folder/list.txt");
    ShowSongs(3);
    Form1->SaveButtonClick();
    QCOMPARE(errors_, std::vector<std::string>{dir_.filePath("missing-folder/list.txt").toStdString() +
                                               "\nFile not found"});
    // A completed save of these songs would have left 8, as in writesTheTagInForce.
    QCOMPARE(Form1->List().ArtistWidth(), 3);
    QVERIFY(!QDir(dir_.filePath("missing-folder")).exists());
  }

  void messageBoxCarriesTheApplicationTitle() {
    QString title, text;
    // Queued before the box opens, because the call below returns only once the box is closed; the
    // timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      box->accept();
    });
    ShowErrorInMessageBox(Form1, "Disk full");
    QCOMPARE(title, QString("Tunevault"));
    QCOMPARE(text, QString("Disk full"));
  }
};

QTEST_MAIN(SaveListTest)
#include "savelist_test.moc"
