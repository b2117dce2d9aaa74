#include "ui/comparewindow/tform3.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "catalogue/catalogue.h"
#include "catalogue/diskplace.h"
#include "compare/bettercopies.h"
#include "compare/comparelists.h"
#include "compare/comparesummary.h"
#include "compare/doubles.h"
#include "compare/sidelisttext.h"
#include "compare/listname.h"
#include "compare/readsidelists.h"
#include "compare/sidecompare.h"
#include "compare/siderecords.h"
#include "listfile/backgroundsave.h"
#include "listfile/songlist.h"
#include "page/comparepage.h"
#include "ui/comparewindow/cataloguedoubles.h"
#include "ui/comparewindow/copytofolder.h"
#include "ui/comparewindow/pairswindow.h"
#include "ui/groupwindow/groupwindow.h"
#include "ui/widgets/anchoredlayout.h"
#include "ui/widgets/elidedlabel.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/keptsettings.h"
#include "ui/widgets/look.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"
#include "ui/widgets/textbytes.h"

namespace {

constexpr int kButtonFont = 13;
constexpr int kWindowFont = 11;  // the window's own font, which the grids use
// The designed client area is 571 x 362; the loose-match box and the counts
// stand in a strip below it, so that no designed control moves.
constexpr int kDesignedHeight = 362;
constexpr int kStripHeight = 24;
constexpr int kLabelLeft = 124;
constexpr int kLabelRight = 567;
constexpr int kPairsButtonWidth = 90;
constexpr int kBetterButtonWidth = 106;
// A side of several lists shares the grid's width among three columns, so
// that the Location column shows beside the designed two, each title whole
// and the song title with room for the find field after it.
constexpr int kListedWidths[] = {92, 118, 54};

// Sets the grid's column widths when its side goes from one list to several
// or back; widths the user dragged stay otherwise.
void FitColumns(SongGrid* grid, int columnsBefore, std::initializer_list<int> designed) {
  const int columns = grid->model()->columnCount();
  if (columns == columnsBefore) return;
  // Widths at the designed size; a grown window shares its growth out.
  QList<int> widths;
  if (columns > 2) {
    for (const int width : kListedWidths) widths.append(width);
  } else {
    for (const int width : designed) widths.append(width);
  }
  grid->SetSharedWidths(widths);
}

// What the counts line says of the lines a side's plain lists skipped, each
// list named by its file.
std::string SkippedNotes(const tunevault::SideLists& lists) {
  std::string notes;
  for (const tunevault::NamedList& list : lists.Lists()) {
    if (list.skippedLines == 0) continue;
    if (!notes.empty()) notes += "; ";
    notes += tunevault::SkippedLinesNote(list.skippedLines, tunevault::FileNameOf(list.path));
  }
  return notes;
}

std::vector<std::string> Paths(const QList<QByteArray>& paths) {
  std::vector<std::string> out;
  for (const QByteArray& path : paths) out.push_back(path.toStdString());
  return out;
}

}  // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
  SetUpGrowingWindow(this, "Compare lists", {571, kDesignedHeight + kStripHeight}, {203, 122});
  setWindowIcon(ProgramIcon());
  PaintNavy(this);
  setFont(BookmanFont(kWindowFont));

  CreateControls();
  // Lists also come as playlists or under other names; the designed filter
  // stays the first.
  const QStringList moreLists = {"Playlists|*.m3u *.m3u8", "Records|*.tsv *.csv *.json", "All files|*"};
  OpenDialog1 = new FileDialog(this, {"OpenDialog1", "Text|*.txt", "txt", false, false, moreLists});
  OpenDialog2 = new FileDialog(this, {"OpenDialog2", "Text|*.txt", "txt", false, false, moreLists});
  // A web page of both sides, and records that keep each song's list, are
  // offered after the designed filter.
  const QStringList saved = {"Tab-separated values, each song with its list|*.tsv",
                             "Comma-separated values, each song with its list|*.csv",
                             "JSON, each song with its list|*.json", "Web page of both sides|*.html"};
  Save1 = new FileDialog(this, {"Save1", "Text|*.txt", "txt", true, true, saved});
  Save2 = new FileDialog(this, {"Save2", "Text|*.txt", "txt", true, true, saved});

  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm3::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TForm3::Button6Click);
  connect(Button7, &QPushButton::clicked, this, &TForm3::Button7Click);
  FormCreate();
  KeepWindowPlace(this, "compare");
}

TForm3::~TForm3() {
  // Every save beside the window is written to its end first.
  saves_.clear();
  // The grids read the tables, which are destroyed before the window's
  // children: take the grids down first.
  delete StringGrid1;
  delete StringGrid2;
  delete PairsView;
  delete DoublesView;
  delete GroupView;
  delete OpenDialog1;
  delete OpenDialog2;
  delete Save1;
  delete Save2;
}

void TForm3::CreateControls() {
  Button1 = MakeButton(this, "Open your own File", {0, 304, 161, 25}, BookmanFont(kButtonFont));
  Button4 = MakeButton(this, "Clear", {160, 304, 66, 25}, BookmanFont(kButtonFont));
  Button6 = MakeButton(this, "Save", {224, 304, 57, 25}, BookmanFont(kButtonFont));
  Button2 = MakeButton(this, "Open your friends file", {288, 304, 161, 25}, BookmanFont(kButtonFont));
  Button5 = MakeButton(this, "Clear", {448, 304, 65, 25}, BookmanFont(kButtonFont));
  Button7 = MakeButton(this, "Save", {512, 304, 57, 25}, BookmanFont(kButtonFont));
  Button3 = MakeButton(this, "Compare lists", {0, 336, 569, 25}, BookmanFont(kButtonFont));
  CreateGrids();
  CreateCountsStrip();
  CreateViews();

  const std::pair<QObject*, const char*> names[] = {
      {Button1, "Button1"},         {Button2, "Button2"},         {Button3, "Button3"},
      {Button4, "Button4"},         {Button5, "Button5"},         {Button6, "Button6"},
      {Button7, "Button7"},         {StringGrid1, "StringGrid1"}, {StringGrid2, "StringGrid2"},
      {LooseMatchBox, "LooseMatchBox"}, {CountsLabel, "CountsLabel"}, {PairsButton, "PairsButton"},
      {BetterButton, "BetterButton"}, {BetterView, "BetterView"}, {PairsView, "PairsView"},
      {DoublesView, "DoublesView"}, {GroupView, "GroupView"}};
  for (const auto& [control, name] : names) control->setObjectName(name);

  // Keyboard order as designed: the own side's buttons, the friend's, the
  // compare button, then the two grids; the loose-match box last.
  SetTabOrder({Button1, Button4, Button6, Button2, Button5, Button7, Button3, StringGrid1, StringGrid2, LooseMatchBox});
  LayOut();

  auto* groupKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
  connect(groupKey, &QShortcut::activated, this, &TForm3::ShowGroup);
  // Ctrl+F finds in the grid that has the keyboard, else in the own list.
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    QWidget* focus = focusWidget();
    SongGrid* grid = focus != nullptr && StringGrid2->isAncestorOf(focus) ? StringGrid2 : StringGrid1;
    grid->StartFind();
  });
}

void TForm3::CreateGrids() {
  StringGrid1 = new SongGrid(&ownTable_, kOwnWidths, this);
  StringGrid1->setGeometry(0, 0, 281, 297);
  StringGrid2 = new SongGrid(&friendTable_, kFriendWidths, this);
  StringGrid2->setGeometry(288, 0, 281, 297);
  // Made wider, each grid's columns share the new room; a big side's texts
  // are folded for a find beside the window.
  for (SongGrid* grid : {StringGrid1, StringGrid2}) {
    grid->ShareGrowth();
    grid->FindBeside();
    // A list dropped on a grid opens on that side.
    grid->AcceptListDrops();
    // A grid's context menu offers what that side holds more than once.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) { ShowGridMenu(grid, at); });
  }
  connect(StringGrid1, &SongGrid::listDropped, this,
          [this](const QByteArray& path) { OpenOwnList(path.toStdString()); });
  connect(StringGrid2, &SongGrid::listDropped, this,
          [this](const QByteArray& path) { OpenFriendList(path.toStdString()); });
  connect(StringGrid1, &SongGrid::listsDropped, this,
          [this](const QList<QByteArray>& paths) { OpenOwnLists(Paths(paths)); });
  connect(StringGrid2, &SongGrid::listsDropped, this,
          [this](const QList<QByteArray>& paths) { OpenFriendLists(Paths(paths)); });
}

void TForm3::ShowGridMenu(SongGrid* grid, const QPoint& at) {
  const bool own = grid == StringGrid1;
  QMenu menu(grid);
  QAction* doubles = menu.addAction("Doubles");
  menu.addSeparator();
  QAction* catalogue = menu.addAction("Open the catalogue");
  QAction* copy = own ? menu.addAction("Copy to folder...") : nullptr;
  if (copy != nullptr) copy->setEnabled(ownCatalogue_ != nullptr && OwnCount > 1);
  menu.addSeparator();
  QAction* group = menu.addAction("Group\u2026");
  group->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  QAction* chosen = menu.exec(grid->viewport()->mapToGlobal(at));
  if (chosen == nullptr) return;
  if (chosen == catalogue) return OpenCatalogue(own, tunevault::Catalogue::DefaultPath());
  if (chosen == copy) return CopyToFolderClick();
  if (chosen == group) return ShowGroup();
  if (chosen != doubles) return;
  if (own)
    ShowOwnDoubles();
  else
    ShowFriendDoubles();
}

void TForm3::CreateCountsStrip() {
  LooseMatchBox = new QCheckBox("Loose match", this);
  LooseMatchBox->setGeometry(4, kDesignedHeight + 3, 116, 18);
  LooseMatchBox->setFont(BookmanFont(kButtonFont));
  LooseMatchBox->setToolTip(
      "Also pair songs spelled differently: case, accents, punctuation, spacing, a leading \"The\", \"&\" for "
      "\"and\"");
  PaintWhiteOnNavy(LooseMatchBox);
  // After a compare, the box compares the opened lists again its way.
  connect(LooseMatchBox, &QCheckBox::toggled, this, [this] {
    if (compared_) Button3Click();
  });
  // Long counts or file names keep their start in view.
  CountsLabel = new ElidedLabel(this);
  CountsLabel->setGeometry(kLabelLeft, kDesignedHeight + 3, kLabelRight - kLabelLeft, 18);
  CountsLabel->setTextFormat(Qt::PlainText);
  CountsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  CountsLabel->setFont(BookmanFont(kButtonFont));
  PaintWhiteOnNavy(CountsLabel);
  PairsButton = MakeButton(this, "Show &pairs",
                           {kLabelRight + 2 - kPairsButtonWidth, kDesignedHeight + 1, kPairsButtonWidth, 22},
                           BookmanFont(kButtonFont));
  PairsButton->hide();
  // Out of the designed keyboard order, which goes from "Loose match" back
  // to the first button; Alt+P presses it.
  PairsButton->setFocusPolicy(Qt::ClickFocus);
  connect(PairsButton, &QPushButton::clicked, this, &TForm3::ShowPairs);
  BetterButton = MakeButton(this, "&Better copies",
                            {kLabelRight + 2 - kPairsButtonWidth - 4 - kBetterButtonWidth, kDesignedHeight + 1,
                             kBetterButtonWidth, 22},
                            BookmanFont(kButtonFont));
  BetterButton->hide();
  BetterButton->setFocusPolicy(Qt::ClickFocus);
  connect(BetterButton, &QPushButton::clicked, this, &TForm3::ShowBetterCopies);
}

void TForm3::CreateViews() {
  BetterView = new PairsWindow(this);
  BetterView->KeepPlace("better");
  BetterView->MakeSortable();
  PairsView = new PairsWindow(this);
  DoublesView = new PairsWindow(this);
  PairsView->KeepPlace("pairs");
  DoublesView->KeepPlace("doubles");
  // Over the catalogue, a copy's folder opens and a copy goes to the trash.
  DoublesView->OfferRowMenu([this](size_t row, const QPoint& globalAt) { ShowDoubleMenu(row, globalAt); });
  GroupView = new GroupWindow(this);
}

void TForm3::ShowDoubleMenu(size_t row, const QPoint& globalAt) {
  if (ownCatalogue_ == nullptr || row >= doublesPositions_.size()) return;
  QMenu menu(DoublesView);
  QAction* open = menu.addAction("Open folder");
  QAction* trash = menu.addAction("Move to trash");
  const tunevault::DiskFacts& disk = ownCatalogue_->DiskAt(doublesPositions_[row]);
  trash->setEnabled(tunevault::IsPluggedIn(disk, tunevault::DiskRoot()));
  QAction* chosen = menu.exec(globalAt);
  if (chosen == open) OpenDoubleFolder(row);
  if (chosen == trash) TrashDouble(row);
}

void TForm3::LayOut() {
  // Made larger, the two grids share the new room equally; the own side's
  // buttons and the loose-match box keep to the bottom left corner, the
  // friend's to the bottom right, and the compare button and the counts
  // stretch along the bottom.
  auto* layout = new AnchoredLayout(this, size());
  layout->Add(StringGrid1, {0, 0, 0.5, 1});
  layout->Add(StringGrid2, {0.5, 0, 1, 1});
  for (QWidget* control : {Button1, Button4, Button6}) layout->Add(control, AnchoredLayout::kBottomLeft);
  for (QWidget* control : {Button2, Button5, Button7}) layout->Add(control, AnchoredLayout::kBottomRight);
  layout->Add(Button3, AnchoredLayout::kBottomWide);
  layout->Add(LooseMatchBox, AnchoredLayout::kBottomLeft);
  layout->Add(CountsLabel, AnchoredLayout::kBottomWide);
  layout->Add(PairsButton, AnchoredLayout::kBottomRight);
  layout->Add(BetterButton, AnchoredLayout::kBottomRight);
}

void TForm3::FormCreate() {
  for (const Side& side : {Own(), Friend()}) {
    side.table.SetHeader("Artist/Group", "Songname");
    side.grid->TableChanged();
  }
}

void TForm3::Button1Click() { Open(Own(), OpenDialog1); }
void TForm3::Button2Click() { Open(Friend(), OpenDialog2); }
void TForm3::Button4Click() { Clear(Own()); }
void TForm3::Button5Click() { Clear(Friend()); }
void TForm3::Button6Click() { Save(Own(), Save1); }
void TForm3::Button7Click() { Save(Friend(), Save2); }

void TForm3::Open(const Side& side, FileDialog* dialog) {
  const std::optional<QStringList> paths = dialog->ExecuteSeveral();
  if (!paths) return;
  std::vector<std::string> stored;
  for (const QString& path : *paths) stored.push_back(StoredPath(path));
  OpenPaths(side, stored);
}

void TForm3::OpenOwnList(const std::string& path) { OpenGiven(Own(), OpenDialog1, {path}); }
void TForm3::OpenFriendList(const std::string& path) { OpenGiven(Friend(), OpenDialog2, {path}); }
void TForm3::OpenOwnLists(const std::vector<std::string>& paths) { OpenGiven(Own(), OpenDialog1, paths); }
void TForm3::OpenFriendLists(const std::vector<std::string>& paths) { OpenGiven(Friend(), OpenDialog2, paths); }

void TForm3::OpenGiven(const Side& side, FileDialog* dialog, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  dialog->Remember(QFileInfo(QFile::decodeName(QByteArray::fromStdString(paths.front()))).absoluteFilePath());
  OpenPaths(side, paths);
}

void TForm3::OpenPaths(const Side& side, const std::vector<std::string>& paths) {
  // Every file is read whole before the grid is touched, so a file that
  // cannot be read, or whose width line is no number, leaves the grid, its
  // counter and its width exactly as they were.
  tunevault::SideLists lists;
  std::string failed;
  const tunevault::Status status = tunevault::ReadSideLists(paths, lists, failed);
  if (!status.ok()) {
    // With several lists, or two given at once, the user learns which one
    // failed.
    ShowError(this, failed, status.message);
    return;
  }
  if (&side.table == &ownTable_) ownCatalogue_.reset();
  ShowLists(side, std::move(lists));
}

void TForm3::OpenCatalogue(bool own, const std::string& path) {
  auto catalogue = std::make_shared<tunevault::CatalogueSide>();
  tunevault::Catalogue file;
  tunevault::Status status = file.Open(path);
  if (status.ok()) status = catalogue->Open(file);
  if (!status.ok()) return ShowError(this, status.message);
  const Side side = own ? Own() : Friend();
  ShowLists(side, catalogue->Side());
  if (own) {
    ownCatalogue_ = std::move(catalogue);
    cataloguePath_ = path;
  }
}

void TForm3::CopyToFolderClick() {
  if (ownCatalogue_ == nullptr) return;
  CopyToFolder(this, *ownCatalogue_, ownTable_.Lists());
}

void TForm3::ShowLists(const Side& side, tunevault::SideLists lists) {
  // The new entries take the place of every row a longer list held before,
  // so none of it shows through or comes back later.
  side.count = static_cast<int32_t>(lists.size()) + 1;
  side.width = lists.Width();
  const int columnsBefore = side.table.ColCount();
  side.grid->BeforeTableChange();
  side.opened = lists;  // the texts are shared, not copied
  side.table.SetLists(std::move(lists));
  side.grid->TableChanged();
  FitColumns(side.grid, columnsBefore, side.designedWidths);
  side.skipped = SkippedNotes(side.table.Lists());
  ForgetCompare();
}

void TForm3::Save(const Side& side, FileDialog* dialog) {
  const std::optional<QString> path = dialog->Execute();
  if (!path) return;
  const std::string target = StoredPath(*path);
  // What is written is taken now, as the side shows it (its texts are
  // shared, not copied); the writing itself may then run beside the window
  // while the sides change.
  const tunevault::SideLists lists = side.table.Lists();
  std::function<tunevault::Status()> write;
  if (const std::optional<tunevault::ExportFormat> format = tunevault::RecordsFormatOf(target)) {
    // A name of records (.tsv, .csv, .json) keeps each song's list.
    write = [target, format = *format, lists] {
      const std::string text = tunevault::SideRecordsText(format, lists);
      size_t failed = 0;
      const int error = tunevault::WriteFilesTogether({{target, text}}, failed);
      return error == 0 ? tunevault::Status{} : tunevault::Status{tunevault::IoErrorText(error), error};
    };
  } else if (tunevault::NamesAPage(target)) {
    // A web page of both sides, with what the counts line says.
    write = [target, own = ownTable_.Lists(), friends = friendTable_.Lists(), counts = CountsLabel->text().toStdString()] {
      return tunevault::SavePage(target, tunevault::ComparePage(own, friends, counts));
    };
  } else {
    // A side of several lists keeps each entry's list as the tag of its line.
    write = [target, lists, width = side.width] { return tunevault::WriteSideList(target, lists, width); };
  }
  if (lists.size() < static_cast<size_t>(saveBesideRows)) {
    const tunevault::Status status = write();
    if (!status.ok()) ShowFileError(this, target, status);
    emit saveFinished();
    return;
  }
  saves_.push_back({target, std::make_unique<tunevault::BackgroundSave>(
                                [write = std::move(write)](int&) { return write(); },
                                [this] { QMetaObject::invokeMethod(this, &TForm3::SaveEnded, Qt::QueuedConnection); })});
}

void TForm3::SaveEnded() {
  // Each save that has ended says how it went; the others go on.
  for (auto save = saves_.begin(); save != saves_.end();) {
    if (!save->writing->Ready()) {
      ++save;
      continue;
    }
    int width = 0;
    const tunevault::Status status = save->writing->Wait(width);
    const std::string target = save->path;
    save = saves_.erase(save);
    if (!status.ok()) ShowFileError(this, target, status);
    emit saveFinished();
  }
}

void TForm3::Clear(const Side& side) {
  if (&side.table == &ownTable_) ownCatalogue_.reset();
  const int columnsBefore = side.table.ColCount();
  side.grid->BeforeTableChange();
  side.table.SetLists(side.table.Lists().Cleared());
  side.opened = side.table.Lists();
  side.count = 1;
  side.grid->TableChanged();
  FitColumns(side.grid, columnsBefore, side.designedWidths);
  side.skipped.clear();
  ForgetCompare();
}

void TForm3::ForgetCompare() {
  compared_ = false;
  PairsButton->hide();
  BetterButton->hide();
  CountsLabel->setContentsMargins(0, 0, 0, 0);
  ShowSkipped();
}

QString TForm3::Skipped() const {
  std::string notes = ownSkipped_;
  if (!notes.empty() && !friendSkipped_.empty()) notes += "; ";
  notes += friendSkipped_;
  return QFile::decodeName(QByteArray::fromStdString(notes));
}

void TForm3::ShowSkipped() {
  // Long file names may not fit the line; the tooltip shows them whole.
  const QString skipped = Skipped();
  CountsLabel->setText(skipped);
  CountsLabel->setToolTip(skipped);
}

void TForm3::ShowPairs() { PairsView->ShowTable("Loose pairs", pairsSummary_, pairs_, {142, 128, 142, 128}); }

void TForm3::ShowBetterCopies() {
  BetterView->ShowTable("Better copies", betterSummary_, better_, {110, 110, 58, 58, 50, 64, 48, 50, 64, 48});
}

void TForm3::ShowOwnDoubles() { ShowDoubles(Own(), "Your list"); }
void TForm3::ShowFriendDoubles() { ShowDoubles(Friend(), "Your friend's list"); }

void TForm3::ShowDoubles(const Side& side, const QString& whose) {
  const tunevault::SideLists& lists = side.table.Lists();
  const tunevault::Doubles doubles = tunevault::FindDoubles(
      lists, LooseMatchBox->isChecked() ? tunevault::Matching::kLoose : tunevault::Matching::kExact);
  doublesPositions_.clear();
  if (&side.table == &ownTable_ && ownCatalogue_ != nullptr) {
    // Over the catalogue, each copy with its disk and path.
    DoublesView->ShowTable("Doubles", whose + ": " + QString::fromStdString(tunevault::DoublesSummary(doubles)),
                           CatalogueDoublesTable(*ownCatalogue_, lists, doubles, doublesPositions_), {160, 160, 90, 240});
    return;
  }
  DoublesView->ShowTable("Doubles", whose + ": " + QString::fromStdString(tunevault::DoublesSummary(doubles)),
                         tunevault::DoublesTable(lists, doubles), {200, 200, 140});
}

void TForm3::OpenDoubleFolder(size_t row) {
  if (ownCatalogue_ == nullptr || row >= doublesPositions_.size()) return;
  const size_t at = doublesPositions_[row];
  const std::string path = tunevault::SongPath(ownCatalogue_->DiskAt(at), ownCatalogue_->SongAt(at));
  CatalogueDoublesHooks().openFolder(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath());
}

void TForm3::TrashDouble(size_t row) {
  if (ownCatalogue_ == nullptr || row >= doublesPositions_.size()) return;
  const size_t at = doublesPositions_[row];
  const tunevault::DiskFacts disk = ownCatalogue_->DiskAt(at);
  const std::string relative(ownCatalogue_->SongAt(at).path);
  const QString path = QFile::decodeName(QByteArray::fromStdString(tunevault::SongPath(disk, relative)));
  if (!tunevault::IsPluggedIn(disk, tunevault::DiskRoot())) return;
  if (!CatalogueDoublesHooks().confirm(this, "Move " + path + " to the trash?")) return;
  if (!CatalogueDoublesHooks().trash(path)) return ShowError(this, path.toStdString(), "cannot be moved to the trash");
  // The catalogue follows, and so do the own side and the view.
  tunevault::Catalogue file;
  tunevault::Status status = file.Open(cataloguePath_);
  if (status.ok()) status = file.RemoveSong(disk, relative);
  if (!status.ok()) return ShowError(this, status.message);
  OpenCatalogue(true, cataloguePath_);
  ShowOwnDoubles();
}

void TForm3::Button3Click() {
  QPushButton* buttons[] = {Button1, Button2, Button3, Button4, Button5, Button6, Button7};
  for (QPushButton* button : buttons) button->setEnabled(false);

  // Always the lists as they were opened, so that a compare after a
  // compare, loose or exact, starts from every song again.
  const bool loose = LooseMatchBox->isChecked();
  tunevault::SideCompareResult result = tunevault::CompareSides(
      ownOpened_, friendOpened_, loose ? tunevault::Matching::kLoose : tunevault::Matching::kExact);
  const tunevault::BetterCopies better = tunevault::FindBetterCopies(
      ownOpened_, friendOpened_, loose ? tunevault::Matching::kLoose : tunevault::Matching::kExact);
  const QString counts = QString::fromStdString(tunevault::CompareSummary(result.counts) +
                                                tunevault::BetterCopiesSummary(better));
  better_ = tunevault::BetterCopiesTable(ownOpened_, friendOpened_, better);
  betterSummary_ = QString::number(better.copies.size()) +
                   (better.copies.size() == 1 ? " song with a better copy" : " songs with a better copy") +
                   (better.notJudged > 0 ? QString(", %1 not judged").arg(better.notJudged) : QString());
  if (loose) {
    pairs_ = tunevault::LoosePairsTable(ownOpened_, friendOpened_, result.loosePairs);
    pairsSummary_ = QString::number(result.loosePairs.size()) +
                    (result.loosePairs.size() == 1 ? " song paired loosely" : " songs paired loosely");
  }

  // Each side shows the entries left, in place in the lists it was opened
  // from, each with its own artist and song texts.
  auto refill = [](const Side& side, tunevault::SideLists& left) {
    side.count = static_cast<int32_t>(left.size()) + 1;
    side.grid->BeforeTableChange();
    side.table.SetLists(std::move(left));
    side.grid->TableChanged();
  };
  refill(Own(), result.ownLeft);
  refill(Friend(), result.friendLeft);
  ShowCompared(counts, loose, !better.copies.empty());

  for (QPushButton* button : buttons) button->setEnabled(true);
}

void TForm3::ShowCompared(const QString& counts, bool loose, bool better) {
  ForgetCompare();
  CountsLabel->setText(counts);
  // The counts fill the line; what the lists skipped stays at hand.
  const QString skipped = Skipped();
  CountsLabel->setToolTip(skipped.isEmpty() ? QString() : counts + "\n" + skipped);
  // "Show pairs" takes the right end of the counts line, "Better copies"
  // the place before it.
  int besideCounts = 0;
  if (loose) {
    besideCounts = kPairsButtonWidth + 4;
    PairsButton->show();
  }
  if (better) {
    besideCounts = kPairsButtonWidth + 4 + kBetterButtonWidth + 4;
    BetterButton->show();
  }
  CountsLabel->setContentsMargins(0, 0, besideCounts, 0);
  compared_ = true;
}

void TForm3::ShowGroup() {
  // Each side is one person, its lists as they were opened, so that a
  // compare already made takes nothing away; a catalogue's lists are its
  // disks.
  GroupView->ShowPeople({ownOpened_, friendOpened_}, LooseMatchBox->isChecked());
}
