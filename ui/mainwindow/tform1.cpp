#include "page/comparepage.h"
#include "page/songspage.h"
#include "ui/mainwindow/tform1.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "compare/siderecords.h"
#include "scan/nothingfound.h"
#include "text/megabytetext.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/widgets/anchoredlayout.h"
#include "ui/widgets/drivelist.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/keptsettings.h"
#include "ui/widgets/look.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"
#include "ui/widgets/sortmenu.h"
#include "ui/widgets/textbytes.h"

namespace {

constexpr int kClientWidth = 556;
constexpr int kClientHeight = 366;
constexpr int kWindowFont = 11;   // the window's own font, used by the lists and the grid
constexpr int kControlFont = 13;  // labels, check boxes and buttons
constexpr int kTotalCaptionLeft = 392;  // "Total Size :"
constexpr int kTotalLeft = 473;         // the total
constexpr int kStatusTop = 344;         // the labels under the grid

QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int width) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, 18);
  label->setFont(BookmanFont(kControlFont));
  label->setTextFormat(Qt::PlainText);
  PaintWhiteOnNavy(label);
  return label;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* text, int x, int y, int width) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(x, y, width, 25);
  box->setFont(BookmanFont(kControlFont));
  PaintWhiteOnNavy(box);
  return box;
}

// The menu items are checkable actions, and Qt flips an action's mark before
// it emits triggered. The handlers decide from the mark the item had before
// the click, so they work the same when the menu calls them and when they are
// called directly.
bool CheckedBeforeClick(const QObject* sender, const QAction* item) {
  return sender == item ? !item->isChecked() : item->isChecked();
}

// The records form a saved name asks for: .tsv, .csv, .json, or .m3u and
// .m3u8 for a playlist, in any letter case; none for any other name.
std::optional<tunevault::ExportFormat> ExportFormatOfName(const std::string& path) {
  if (const std::optional<tunevault::ExportFormat> records = tunevault::RecordsFormatOf(path)) return records;
  const QString name = QString::fromStdString(path).toLower();
  if (name.endsWith(".m3u") || name.endsWith(".m3u8")) return tunevault::ExportFormat::kM3u;
  return std::nullopt;
}

// Shows a secondary window without making it modal; one already open is only
// brought to the front.
void ShowInFront(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  SetUpGrowingWindow(this, "Tunevault v2.05", {kClientWidth, kClientHeight}, {167, 124});
  setWindowIcon(ProgramIcon());
  PaintNavy(this);
  setFont(BookmanFont(kWindowFont));

  CreateControls();
  FitSizeColumn();
  LayOut();
  CreateSortMenu();
  // The song list stays the first type; each form tunevault-cli scan
  // writes follows it, and the name's ending chooses the form.
  SAVE1 = new FileDialog(this, {"SAVE1", "Text (*.txt)|*.txt", "txt", true, true,
                                {"Tab-separated values (*.tsv)|*.tsv", "Comma-separated values (*.csv)|*.csv",
                                 "JSON (*.json)|*.json", "Playlist (*.m3u)|*.m3u *.m3u8", "Web page (*.html)|*.html"}});
  ConnectHandlers();
  FormCreate();
  KeepSettings();
}

TForm1::~TForm1() {
  // A search still running reads the list: stop it first; a list being
  // written reads it too, and is written to its end. The grid reads the
  // list as well, which goes before the window's children: take the grid
  // down next.
  list_.StopSearch();
  if (explainStop_) *explainStop_ = true;
  list_.EndSave();
  delete string1;
  delete SAVE1;
}

// ---- The controls and how they stand --------------------------------------

void TForm1::CreateControls() {
  drive1 = new DriveList(this);
  drive1->setGeometry(0, 0, 153, 21);
  dir1 = new FolderList(this);
  dir1->setGeometry(0, 24, 153, 217);

  CheckBox1 = MakeCheckBox(this, "Sub-dirs", 8, 240, 81);
  CheckBox2 = MakeCheckBox(this, "Info", 88, 240, 65);
  CheckBox2->setToolTip("Shows from where the songs are");

  searchButton = MakeButton(this, "Search", {8, 272, 65, 25}, BookmanFont(kControlFont));
  ClearButton = MakeButton(this, "Clear list", {80, 272, 65, 25}, BookmanFont(kControlFont));
  SaveButton = MakeButton(this, "Save List", {8, 304, 65, 25}, BookmanFont(kControlFont));
  CompareButton = MakeButton(this, "Compare", {80, 304, 65, 25}, BookmanFont(kControlFont));
  AboutButton = MakeButton(this, "About", {8, 336, 65, 25}, BookmanFont(kControlFont));
  ExitButton = MakeButton(this, "Exit", {80, 336, 65, 25}, BookmanFont(kControlFont));

  string1 = new SongGrid(&list_.Cells(), {147, 168, 55}, this);
  string1->setGeometry(160, 0, 393, 329);

  Label2 = MakeLabel(this, "Files : ", 168, kStatusTop, 44);
  Label3 = MakeLabel(this, "", 211, kStatusTop, 0);
  Label5 = MakeLabel(this, "Total Size :", kTotalCaptionLeft, kStatusTop, 73);
  Label4 = MakeLabel(this, "", kTotalLeft, kStatusTop, 0);
  SetAutoSizeText(Label3, "");
  SetAutoSizeText(Label4, "0");

  // In the strip between the grid and the counters, in a smaller face, so
  // that no designed control moves.
  searchFolderLabel = new QLabel(this);
  searchFolderLabel->setGeometry(162, 330, 391, 13);
  searchFolderLabel->setFont(BookmanFont(kWindowFont));
  searchFolderLabel->setTextFormat(Qt::PlainText);
  PaintWhiteOnNavy(searchFolderLabel);
  searchFolderLabel->hide();
  searchProgressTimer_ = new QTimer(this);
  searchProgressTimer_->setInterval(100);

  const std::pair<QObject*, const char*> names[] = {
      {drive1, "drive1"},         {dir1, "dir1"},           {CheckBox1, "CheckBox1"},
      {CheckBox2, "CheckBox2"},   {searchButton, "searchButton"}, {ClearButton, "ClearButton"},
      {SaveButton, "SaveButton"}, {CompareButton, "CompareButton"}, {AboutButton, "AboutButton"},
      {ExitButton, "ExitButton"}, {string1, "string1"},     {Label2, "Label2"},
      {Label3, "Label3"},         {Label4, "Label4"},       {Label5, "Label5"},
      {searchFolderLabel, "searchFolderLabel"}};
  for (const auto& [control, name] : names) control->setObjectName(name);

  // Keyboard order as designed: the drive list, Sub-dirs, the six buttons,
  // the grid, the folder list, Info.
  SetTabOrder({drive1, CheckBox1, searchButton, ClearButton, SaveButton, CompareButton, AboutButton, ExitButton,
               string1, dir1, CheckBox2});
}

void TForm1::FitSizeColumn() {
  // The size column is made wide enough for every size text of a song under
  // 10,000 MB ("9999.99 Mb", in the widest digit), taking what it needs
  // beyond its designed 55 pixels from the song column, so that the three
  // columns still fit the grid beside its scroll bar.
  const QFontMetricsF metrics(string1->font());
  qreal widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const QString text = QString(4, QChar(digit)) + '.' + QString(2, QChar(digit)) + " Mb";
    widest = std::max({widest, metrics.horizontalAdvance(text), metrics.boundingRect(text).right()});
  }
  const int sizeWidth = std::max(55, static_cast<int>(std::ceil(widest)) + 55 - string1->TextRoom(55));
  const int room = string1->width() - 2 * string1->frameWidth() -
                   string1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, string1->verticalScrollBar());
  const int songWidth = std::min(168, room - 147 - sizeWidth);
  string1->setColumnWidth(1, songWidth);
  string1->setColumnWidth(2, sizeWidth);
  // Made wider, the artist and song columns share the new room; the size
  // column needs none.
  string1->ShareGrowth({0, 1});
  // A big list's texts are folded for a find beside the window.
  string1->FindBeside();
}

void TForm1::LayOut() {
  // Everything stands where it was designed; a larger window gives the grid
  // and the folder list the new room. The total and its caption stand
  // nearest the right edge and follow it (KeepTotalInside).
  layout_ = new AnchoredLayout(this, {kClientWidth, kClientHeight});
  layout_->Add(dir1, AnchoredLayout::kGrowDown);
  for (QWidget* control : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, searchButton, ClearButton, SaveButton,
                                                          CompareButton, AboutButton, ExitButton, Label2, Label3})
    layout_->Add(control, AnchoredLayout::kBottomLeft);
  layout_->Add(string1, AnchoredLayout::kGrow);
  layout_->Add(searchFolderLabel, AnchoredLayout::kBottomWide);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  KeepTotalInside();
}

void TForm1::CreateSortMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  auto item = [this](const char* text, const char* name) {
    QAction* action = PopupMenu1->addAction(text);
    action->setCheckable(true);
    action->setObjectName(name);
    return action;
  };
  // Plain check items in menu order; the handlers keep one key checked.
  Name1 = item("Artist", "Name1");
  Size1 = item("Size", "Size1");
  Songname1 = item("Songname", "Songname1");
  Inverstorder1 = item("Inverted order", "Inverstorder1");
  Name1->setChecked(true);
  QFont bold = PopupMenu1->font();
  bold.setBold(true);
  Name1->setFont(bold);  // the default item
  PopupMenu1->setDefaultAction(Name1);
  // The optional columns: their key items stand after Songname while they
  // show; "Columns" shows and hides them.
  PopupMenu1->addSeparator();
  columnsMenu = PopupMenu1->addMenu("Columns");
  columnsMenu->setObjectName("columnsMenu");
  for (int c = 0; c < tunevault::kListColumnCount; ++c) {
    const auto column = static_cast<tunevault::ListColumn>(c);
    const QString title = QString::fromUtf8(tunevault::ListColumnTitle(column).data(),
                                            static_cast<qsizetype>(tunevault::ListColumnTitle(column).size()));
    columnItems[c] = columnsMenu->addAction(title);
    columnItems[c]->setCheckable(true);
    columnItems[c]->setObjectName("column" + title);
    columnKeyItems[c] = new QAction(title, PopupMenu1);
    columnKeyItems[c]->setCheckable(true);
    columnKeyItems[c]->setObjectName("key" + title);
    columnKeyItems[c]->setVisible(false);
    PopupMenu1->insertAction(Inverstorder1, columnKeyItems[c]);
  }
}

void TForm1::ShowChosenColumns() {
  // A column's width for its usual texts: a format, a bitrate, a length, an
  // album, a track number, a problem, a path.
  static constexpr int kWidths[tunevault::kListColumnCount] = {120, 80, 55, 150, 45, 170, 300};
  std::vector<tunevault::ListColumn> shown;
  bool keyHidden = false;
  for (int c = 0; c < tunevault::kListColumnCount; ++c) {
    const bool on = columnItems[c]->isChecked();
    if (on) shown.push_back(static_cast<tunevault::ListColumn>(c));
    columnKeyItems[c]->setVisible(on);
    if (!on && columnKeyItems[c]->isChecked()) {
      columnKeyItems[c]->setChecked(false);
      keyHidden = true;
    }
  }
  // Each column keeps the width the window's growth is shared from, as it
  // stands in the columns shown before (dragged or as it came); a column
  // new to them comes at its usual width. The designed three keep theirs.
  const QList<int> before = string1->SharedWidths();
  const std::vector<tunevault::ListColumn> shownBefore = list_.ShownColumns();
  list_.ShowColumns(shown);
  string1->TableChanged();
  QList<int> widths = before.mid(0, 3);
  // Grown, the artist and the song name share the new room with the album
  // and the path, which are texts of any length; the others are short.
  std::vector<int> stretching = {0, 1};
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto was = std::find(shownBefore.begin(), shownBefore.end(), shown[i]);
    const int at = 3 + static_cast<int>(was - shownBefore.begin());
    widths.append(was != shownBefore.end() && at < before.size() ? before[at] : kWidths[static_cast<int>(shown[i])]);
    if (shown[i] == tunevault::ListColumn::kAlbum || shown[i] == tunevault::ListColumn::kPath)
      stretching.push_back(3 + static_cast<int>(i));
  }
  string1->SetSharedWidths(widths, std::move(stretching));
  if (keyHidden) {
    Name1->setChecked(true);
    SortSongs();
  }
}

void TForm1::ConnectHandlers() {
  connect(drive1, &DriveList::changed, this, &TForm1::drive1Change);
  connect(dir1, &FolderList::changed, this, &TForm1::dir1Change);
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
  connect(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox2Click);
  connect(searchButton, &QPushButton::clicked, this, &TForm1::searchButtonPressed);
  connect(this, &TForm1::searchFinished, this, [this] {
    sinceSearchEnded_.start();
    ShowFileCount();
  });
  connect(string1, &SongGrid::shownRowsChanged, this, &TForm1::ShowFileCount);
  // A find typed while a search runs is the one its outcome is made ready
  // for.
  connect(string1->findField(), &QLineEdit::textChanged, this, [this] {
    if (Searching()) list_.SetSearchFindText(string1->FindText());
  });
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, string1, &SongGrid::StartFind);
  connect(ClearButton, &QPushButton::clicked, this, &TForm1::ClearButtonClick);
  connect(SaveButton, &QPushButton::clicked, this, &TForm1::SaveButtonClick);
  connect(CompareButton, &QPushButton::clicked, this, &TForm1::CompareButtonClick);
  connect(AboutButton, &QPushButton::clicked, this, &TForm1::AboutButtonClick);
  connect(ExitButton, &QPushButton::clicked, this, &TForm1::ExitButtonClick);
  connect(string1, &SongGrid::mousePressed, this, &TForm1::mouse);
  connect(Name1, &QAction::triggered, this, &TForm1::Name1Click);
  connect(Size1, &QAction::triggered, this, &TForm1::Size1Click);
  connect(Songname1, &QAction::triggered, this, &TForm1::Songname1Click);
  connect(Inverstorder1, &QAction::triggered, this, &TForm1::Inverstorder1Click);
  for (int c = 0; c < tunevault::kListColumnCount; ++c) {
    connect(columnItems[c], &QAction::triggered, this, &TForm1::ShowChosenColumns);
    connect(columnKeyItems[c], &QAction::triggered, this, &TForm1::ColumnKeyClick);
  }
  connect(searchProgressTimer_, &QTimer::timeout, this, &TForm1::ShowSearchProgress);
}

void TForm1::SetAutoSizeText(QLabel* label, const QString& text) {
  label->setText(text);
  // Wide enough for the whole text: its advance, and any ink beyond it.
  const QFontMetricsF metrics(label->font());
  const qreal width = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
  label->resize(static_cast<int>(std::ceil(width)), label->height());
  if (auto* form = qobject_cast<TForm1*>(label->parentWidget())) form->KeepTotalInside();
}

void TForm1::KeepTotalInside() {
  if (Label4 == nullptr || Label5 == nullptr) return;
  // A total too long to end inside the window moves left, "Total Size :"
  // with it, just as far as it needs; otherwise both stand as laid out,
  // as far from the window's right and bottom edges as designed.
  const QSize growth = layout_ != nullptr ? layout_->Growth() : QSize(0, 0);
  const int shift = std::max(0, kTotalLeft + Label4->width() - kClientWidth);
  Label5->move(kTotalCaptionLeft + growth.width() - shift, kStatusTop + growth.height());
  Label4->move(kTotalLeft + growth.width() - shift, kStatusTop + growth.height());
}

void TForm1::HoldControls(bool held) {
  for (QWidget* control : std::initializer_list<QWidget*>{ClearButton, SaveButton, CompareButton, drive1, dir1,
                                                           CheckBox1, CheckBox2})
    control->setEnabled(!held);
  PopupMenu1->setEnabled(!held);
  if (held) PopupMenu1->hide();
}

// ---- The list and its counters --------------------------------------------

void TForm1::FormCreate() {
  // The list starts with the grid's header and no entries, its counters at
  // 0 (MainList); the labels keep their start texts.
  string1->TableChanged();
}

void TForm1::ShowList(tunevault::MainList list) {
  if (Searching() || Saving() || Sorting()) return;
  string1->BeforeTableChange();
  list_ = std::move(list);
  ShowCounters();
  string1->TableChanged();
}

void TForm1::ShowCounters() {
  SetAutoSizeText(Label3, list_.SongCount() > 0 ? QString::number(list_.SongCount()) : QString());
  SetAutoSizeText(Label4, list_.SongCount() > 0 ? ShownText(tunevault::MegabyteText(list_.TotalBytes())) : QString());
}

void TForm1::ShowFileCount() {
  // While a search runs the count follows it; an empty list shows what it
  // showed (nothing after Clear list).
  if (Searching()) return;
  if (string1->Narrowed() && string1->Entries() > 0)
    SetAutoSizeText(Label3, QString("%1 of %2").arg(string1->ShownEntries()).arg(string1->Entries()));
  else if (list_.SongCount() > 0)
    SetAutoSizeText(Label3, QString::number(list_.SongCount()));
}

void TForm1::ClearButtonClick() {
  if (Searching() || Saving() || Sorting()) return;  // the button is disabled; the list is being read
  string1->BeforeTableChange();
  list_.Clear();
  ForgetNothingFound();
  ShowCounters();
  string1->TableChanged();
}

// ---- Folder selection and Search ------------------------------------------
//
// Search runs the song search on a thread of its own, so the window keeps
// painting and answering while folders are read. The grid goes on showing
// the rows from before, nothing the user can press changes them, and when
// the search ends the sorted outcome is swapped in and the grid reset once.
// Stop drops the search and leaves everything as it was before it.

void TForm1::drive1Change() { dir1->SetDrive(drive1->Drive()); }

void TForm1::KeepSettings() {
  // Sub-dirs, the folder last opened and the window's place, as the last
  // run left them. A folder that is gone, or can no longer be read, is let
  // go: the folder list stays on the folder the program was started in.
  KeepCheckMark(CheckBox1, "search/subdirs");
  const QByteArray folder = KeptValue("search/folder").toByteArray();
  if (!folder.isEmpty() && folder.startsWith('/') && ::access(folder.constData(), R_OK | X_OK) == 0) {
    struct stat info{};
    if (::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && dir1->directory() != folder.toStdString()) {
      drive1->SetRoots(DriveList::MountedRoots(), folder.toStdString());
      dir1->OpenFolder(folder.toStdString());
    }
  }
  KeepWindowPlace(this, "main");
}

void TForm1::dir1Change() {
  KeepValue("search/folder", QByteArray::fromStdString(dir1->directory()));
  list_.SetCurrentFolder(dir1->directory());
  ForgetNothingFound();
}

void TForm1::CheckBox1Click() {
  // The folder queue lives only while a search runs, and a search reads the
  // box when it starts: between searches there is nothing to empty.
}

tunevault::ListSearch TForm1::WindowSearch() const {
  tunevault::ListSearch how;
  how.subdirs = CheckBox1->isChecked();
  how.allAudio = Form5 != nullptr && Form5->AllAudioFiles();
  how.namesFromTags = Form5 != nullptr && Form5->NamesFromTags();
  how.order = MenuOrder();
  how.progress = searchProgressHook;
  return how;
}

bool TForm1::InStopGrace() const {
  return !Searching() && sinceSearchEnded_.isValid() &&
         sinceSearchEnded_.elapsed() < std::chrono::milliseconds(kStopGrace).count();
}

void TForm1::searchButtonPressed() {
  // The button read "Stop" a moment ago: the press was meant to stop the
  // search that has just ended, not to start another.
  if (InStopGrace()) return;
  searchButtonClick();
}

void TForm1::searchButtonClick() {
  if (Searching()) {  // the button reads "Stop"
    StopSearch();
    return;
  }
  if (Saving() || Sorting()) return;  // the button is disabled while a list is written or sorted
  // Until the user opens a folder, search the one the folder list shows.
  std::string folder = list_.CurrentFolder().empty() ? dir1->directory() : list_.CurrentFolder();
  countBefore_ = Label3->text();
  totalBefore_ = Label4->text();
  const tunevault::ListSearch how = WindowSearch();
  searchedSubdirs_ = how.subdirs;
  searchedAllAudio_ = how.allAudio;
  list_.StartSearch(std::move(folder), how, string1->FindText(),
                    [this] { QMetaObject::invokeMethod(this, &TForm1::SearchEnded, Qt::QueuedConnection); });
  ShowSearching(true);
}

void TForm1::StopSearch() {
  list_.StopSearch();
  SetAutoSizeText(Label3, countBefore_);
  SetAutoSizeText(Label4, totalBefore_);
  ShowSearching(false);
  emit searchFinished();
}

void TForm1::SearchEnded() {
  // The word of a search that was stopped after it had finished comes late.
  if (!list_.SearchReady()) return;
  tunevault::RowFilter find;
  string1->BeforeTableChange();
  const tunevault::SearchResult result = list_.EndSearch(&find);
  ShowSearching(false);
  if (result == tunevault::SearchResult::kNothingFound) ExplainNothingFound();
  ShowCacheWarning(list_.CacheWarning());
  if (result == tunevault::SearchResult::kFound) {
    ShowCounters();
    string1->TableChanged(std::move(find));
  } else {
    SetAutoSizeText(Label3, countBefore_);
    SetAutoSizeText(Label4, totalBefore_);
  }
  if (result == tunevault::SearchResult::kFailed)
    ShowError(this, "Cannot read " + tunevault::SearchFailureText(list_.Failure()) +
                        ". The search could not go on and added nothing.");
  emit searchFinished();
}

void TForm1::ShowSearchProgress() {
  if (!Searching()) return;
  const tunevault::BackgroundSearch::Progress now = list_.SearchNow();
  // Until a file turns up the counters keep what they showed.
  if (now.songCount != list_.SongCount()) {
    SetAutoSizeText(Label3, QString::number(now.songCount));
    SetAutoSizeText(Label4, ShownText(tunevault::MegabyteText(now.totalBytes)));
  }
  if (!now.folder.empty()) {
    const QString folder = ShownText(now.folder);
    searchFolderLabel->setText(
        searchFolderLabel->fontMetrics().elidedText(folder, Qt::ElideMiddle, searchFolderLabel->width()));
    searchFolderLabel->setToolTip(folder);
  }
}

void TForm1::ExplainNothingFound() {
  // Another look at the folders, beside the window: a tree of thousands of
  // folders without an MP3 file takes as long to look through again.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  ForgetNothingFound();
  explainStop_ = stop;
  const std::string folder = list_.CurrentFolder();
  const bool subdirs = searchedSubdirs_, allAudio = searchedAllAudio_;
  QPointer<TForm1> self(this);
  QThreadPool::globalInstance()->start([self, stop, folder, subdirs, allAudio] {
    const tunevault::NothingFound why = tunevault::WhyNothingFound(folder, subdirs, allAudio, stop.get());
    QMetaObject::invokeMethod(
        qApp,
        [self, stop, why, subdirs, allAudio] {
          if (self && !*stop) self->ShowNothingFound(why, subdirs, allAudio);
        },
        Qt::QueuedConnection);
  });
}

// What the strip under the grid says of a search that found nothing.
static QString NothingFoundText(const tunevault::NothingFound& why, bool subdirs, bool allAudio) {
  if (!why.any()) return {};
  const QString none = QString(allAudio ? "No audio files" : "No MP3 files") + (subdirs ? " here or below" : " here");
  if (why.subfolders && why.otherAudio)
    return none + ", but sub-folders and audio files of other formats: tick Sub-dirs, or All audio files under Info.";
  if (why.subfolders) return none + ", but sub-folders: tick Sub-dirs to search them.";
  return none + ", but audio files of other formats: tick All audio files under Info to list them.";
}

void TForm1::ShowNothingFound(const tunevault::NothingFound& why, bool subdirs, bool allAudio) {
  const QString text = NothingFoundText(why, subdirs, allAudio);
  if (text.isEmpty() || Searching()) return;
  // A word on the cache shown after the same search stays in front.
  ShowNote(cacheNote_.isEmpty() ? text : cacheNote_ + " " + text,
           cacheNote_.isEmpty() ? text : searchFolderLabel->toolTip() + "\n" + text);
}

void TForm1::ShowCacheWarning(const std::string& warning) {
  if (warning.empty()) return;
  // The strip is short: it says what happened; the whole text, with the
  // file's names, is its tool tip.
  cacheNote_ = "The scan cache was damaged: it was set aside and made anew.";
  QString whole = ShownText(warning);
  if (!whole.isEmpty()) whole[0] = whole[0].toUpper();
  ShowNote(cacheNote_, whole + ".");
}

void TForm1::ShowNote(const QString& text, const QString& whole) {
  searchFolderLabel->setText(
      searchFolderLabel->fontMetrics().elidedText(text, Qt::ElideRight, searchFolderLabel->width()));
  searchFolderLabel->setToolTip(whole);
  searchFolderLabel->show();
}

void TForm1::ForgetNothingFound() {
  if (explainStop_) *explainStop_ = true;
  explainStop_.reset();
  cacheNote_.clear();
  if (!Searching()) searchFolderLabel->hide();
}

void TForm1::ShowSearching(bool searching) {
  searchButton->setText(searching ? "Stop" : "Search");
  // Nothing that could change the list, the current folder or what the
  // search reads may run while it does; About and Exit stay.
  HoldControls(searching);
  if (searching) {
    ForgetNothingFound();
    searchFolderLabel->clear();
    searchFolderLabel->setToolTip({});
    searchFolderLabel->show();
    searchProgressTimer_->start();
  } else {
    searchProgressTimer_->stop();
    searchFolderLabel->hide();
  }
}

// ---- The sort menu --------------------------------------------------------

void TForm1::mouse(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  if (y >= kSortMenuBand) return;
  if (Searching()) return;  // the search sorts its outcome by the marks it began with
  if (Saving()) return;     // the list being written is read from the table
  if (Sorting()) return;    // the rows are being put in the order chosen
  PopupCentred(PopupMenu1, SortMenuPoint(pos(), string1->pos(), x, y));
}

void TForm1::ChooseKey(QAction* chosen) {
  // Unless it was the checked one already; then nothing changes and the
  // list is not sorted again.
  const bool wasChecked = CheckedBeforeClick(sender(), chosen);
  chosen->setChecked(true);
  if (wasChecked) return;
  for (QAction* item : {Name1, Size1, Songname1})
    if (item != chosen) item->setChecked(false);
  for (QAction* item : columnKeyItems)
    if (item != chosen) item->setChecked(false);
  SortSongs();
}

void TForm1::Name1Click() { ChooseKey(Name1); }

void TForm1::ColumnKeyClick() {
  for (QAction* item : columnKeyItems)
    if (sender() == item) ChooseKey(item);
}
void TForm1::Size1Click() { ChooseKey(Size1); }
void TForm1::Songname1Click() { ChooseKey(Songname1); }

void TForm1::Inverstorder1Click() {
  Inverstorder1->setChecked(!CheckedBeforeClick(sender(), Inverstorder1));
  SortSongs();
}

tunevault::ListOrder TForm1::MenuOrder() const {
  // Artist first; with none checked nothing moves.
  int column = Name1->isChecked() ? 0 : Songname1->isChecked() ? 1 : Size1->isChecked() ? 2 : -1;
  for (int c = 0; c < tunevault::kListColumnCount && column < 0; ++c)
    if (columnKeyItems[c]->isChecked()) column = tunevault::ListColumnKey(static_cast<tunevault::ListColumn>(c));
  return {column, Inverstorder1->isChecked()};
}

void TForm1::SortSongs() {
  if (Sorting()) {  // the marks changed meanwhile: sorted by them once the rows are back
    sortAgain_ = true;
    return;
  }
  QPushButton* const buttons[] = {searchButton, SaveButton, ClearButton, CompareButton, AboutButton, ExitButton};
  for (QPushButton* button : buttons) button->setEnabled(false);
  if (list_.SongCount() >= sortBesideRows) {
    // Sorted beside the window, on a copy, as a search's outcome is; until
    // the rows come back nothing can change them. About and Exit stay.
    AboutButton->setEnabled(true);
    ExitButton->setEnabled(true);
    HoldControls(true);
    list_.StartSort(MenuOrder(), string1->FindText(),
                    [this] { QMetaObject::invokeMethod(this, &TForm1::SortEnded, Qt::QueuedConnection); });
    return;
  }
  string1->BeforeTableChange();
  list_.Sort(MenuOrder());
  for (QPushButton* button : buttons) button->setEnabled(true);
  string1->TableChanged();
}

void TForm1::SortEnded() {
  if (!list_.SortReady()) return;
  string1->BeforeTableChange();
  tunevault::RowFilter find;
  list_.EndSort(&find);
  HoldControls(false);
  for (QPushButton* button : {searchButton, SaveButton, ClearButton, CompareButton})
    button->setEnabled(true);
  string1->TableChanged(std::move(find));
  if (quitAfterSort_) {
    quitAfterSort_ = false;
    close();
    return;
  }
  if (sortAgain_) {
    sortAgain_ = false;
    SortSongs();
  }
}

// ---- Save List ------------------------------------------------------------
//
// A list of a few thousand songs is written within the click, as it always
// was. A big one is formatted, written and flushed on a thread of its own,
// so that the window keeps painting meanwhile; it is held as during a
// search: the controls that could change the list are disabled, Search with
// them, so nothing the user presses runs or waits to run, and the outcome,
// the artist width or the failure's message, comes when the list has been
// written.

// Writes the main list to the file chosen in SAVE1, with the location tag
// when it is in force. The artist width is kept only when the list was
// written; a failure shows its message and leaves the previous file as it
// was.
void TForm1::SaveButtonClick() {
  if (Searching() || Saving() || Sorting()) return;  // the button is disabled; the list is being read
  const std::optional<QString> chosen = SAVE1->Execute();
  if (!chosen) return;
  const std::string target = StoredPath(*chosen);
  const std::string tag = Form5->TagInForce();
  // The name's ending chooses the form: a web page, records or a playlist,
  // else the song list.
  std::function<tunevault::Status()> write;
  if (tunevault::NamesAPage(target)) {
    write = [this, target, tag] { return tunevault::SavePage(target, tunevault::SongsPage(list_, tag)); };
  } else if (const std::optional<tunevault::ExportFormat> format = ExportFormatOfName(target)) {
    const bool withFormat = Form5->AllAudioFiles();
    write = [this, target, tag, format = *format, withFormat] { return list_.Export(target, format, tag, withFormat); };
  }
  savingPath_ = target;
  if (list_.SongCount() < saveBesideRows) {
    const tunevault::Status status = write ? write() : list_.Save(target, tag);
    if (!status.ok()) ShowFileError(this, target, status);
    emit saveFinished();
    return;
  }
  const auto finished = [this] { QMetaObject::invokeMethod(this, &TForm1::SaveEnded, Qt::QueuedConnection); };
  if (write)
    list_.StartWrite(std::move(write), finished);
  else
    list_.StartSave(target, tag, finished);
  searchButton->setEnabled(false);
  HoldControls(true);
}

void TForm1::SaveEnded() {
  if (!list_.SaveReady()) return;
  const tunevault::Status status = list_.EndSave();
  HoldControls(false);
  searchButton->setEnabled(true);
  // Exit pressed meanwhile ends the program once the list is written; after
  // a failure the window stays, with its list, to be saved elsewhere.
  const bool quit = quitAfterSave_ && status.ok();
  quitAfterSave_ = false;
  if (!status.ok()) ShowFileError(this, savingPath_, status);
  emit saveFinished();
  if (quit) close();
}

// ---- The other windows and the end ----------------------------------------

void TForm1::CheckBox2Click() {
  if (!CheckBox2->isChecked()) return;
  hide();
  ShowInFront(Form5);
}

void TForm1::AboutButtonClick() { ShowInFront(Form2); }

void TForm1::CompareButtonClick() { ShowInFront(Form3); }

void TForm1::ExitButtonClick() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program at once, whatever else is open,
  // with nothing asked and nothing saved. A running search is stopped; its
  // thread winds down by itself. A list being written is not cut short: the
  // program ends once it is written; when it cannot be written, the failure
  // is shown and the window stays open with its list.
  if (Saving()) {
    quitAfterSave_ = true;
    event->ignore();
    return;
  }
  if (Sorting()) {  // the rows being sorted are read until then: a moment
    quitAfterSort_ = true;
    event->ignore();
    return;
  }
  if (Searching()) StopSearch();
  event->accept();
  QApplication::exit(0);
}
