#include "compare/tform3.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/anchoredlayout.h"
#include "app/filedialog.h"
#include "app/look.h"
#include "app/messages.h"
#include "app/text.h"
#include "compare/comparelists.h"
#include "compare/comparesummary.h"
#include "listfile/songlist.h"
#include "table/songgrid.h"

namespace {

constexpr int kButtonFont = 13;
constexpr int kWindowFont = 11;  // the window's own font, which the grids use
// The designed client area is 571 x 362; the loose-match box and the counts
// stand in a strip below it, so that no designed control moves.
constexpr int kDesignedHeight = 362;
constexpr int kStripHeight = 24;

}  // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
  SetUpGrowingWindow(this, "Compare lists", {571, kDesignedHeight + kStripHeight}, {203, 122});
  setWindowIcon(ProgramIcon());
  PaintNavy(this);
  setFont(BookmanFont(kWindowFont));

  CreateControls();
  // Lists also come as playlists or under other names; the designed filter
  // stays the first.
  const QStringList moreLists = {"Playlists|*.m3u *.m3u8", "All files|*"};
  OpenDialog1 = new FileDialog(this, {"OpenDialog1", "Text|*.txt", "txt", false, false, moreLists});
  OpenDialog2 = new FileDialog(this, {"OpenDialog2", "Text|*.txt", "txt", false, false, moreLists});
  Save1 = new FileDialog(this, {"Save1", "Text|*.txt", "txt", true, true});
  Save2 = new FileDialog(this, {"Save2", "Text|*.txt", "txt", true, true});

  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm3::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TForm3::Button6Click);
  connect(Button7, &QPushButton::clicked, this, &TForm3::Button7Click);
  FormCreate();
}

TForm3::~TForm3() {
  // The grids read the tables, which are destroyed before the window's
  // children: take the grids down first.
  delete StringGrid1;
  delete StringGrid2;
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

  StringGrid1 = new SongGrid(&ownTable, {142, 118}, this);
  StringGrid1->setGeometry(0, 0, 281, 297);
  StringGrid2 = new SongGrid(&friendTable, {129, 130}, this);
  StringGrid2->setGeometry(288, 0, 281, 297);
  // A list dropped on a grid opens on that side.
  StringGrid1->AcceptListDrops();
  StringGrid2->AcceptListDrops();
  connect(StringGrid1, &SongGrid::listDropped, this,
          [this](const QByteArray& path) { OpenOwnList(path.toStdString()); });
  connect(StringGrid2, &SongGrid::listDropped, this,
          [this](const QByteArray& path) { OpenFriendList(path.toStdString()); });

  CheckBox1 = new QCheckBox("Loose match", this);
  CheckBox1->setGeometry(4, kDesignedHeight + 3, 116, 18);
  CheckBox1->setFont(BookmanFont(kButtonFont));
  CheckBox1->setToolTip(
      "Also pair songs spelled differently: case, accents, punctuation, spacing, a leading \"The\", \"&\" for "
      "\"and\"");
  PaintWhiteOnNavy(CheckBox1);
  Label1 = new QLabel(this);
  Label1->setGeometry(124, kDesignedHeight + 3, 443, 18);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setFont(BookmanFont(kButtonFont));
  PaintWhiteOnNavy(Label1);

  // Keyboard order as designed: the own side's buttons, the friend's, the
  // compare button, then the two grids; the loose-match box last.
  SetTabOrder({Button1, Button4, Button6, Button2, Button5, Button7, Button3, StringGrid1, StringGrid2, CheckBox1});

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
  layout->Add(CheckBox1, AnchoredLayout::kBottomLeft);
  layout->Add(Label1, AnchoredLayout::kBottomWide);

  // Ctrl+F finds in the grid that has the keyboard, else in the own list.
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    QWidget* focus = focusWidget();
    SongGrid* grid = focus != nullptr && StringGrid2->isAncestorOf(focus) ? StringGrid2 : StringGrid1;
    grid->StartFind();
  });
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
  const std::optional<QString> path = dialog->Execute();
  if (!path) return;
  OpenPath(side, StoredPath(*path));
}

void TForm3::OpenOwnList(const std::string& path) { OpenGiven(Own(), OpenDialog1, path); }
void TForm3::OpenFriendList(const std::string& path) { OpenGiven(Friend(), OpenDialog2, path); }

void TForm3::OpenGiven(const Side& side, FileDialog* dialog, const std::string& path) {
  dialog->Remember(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath());
  OpenPath(side, path);
}

void TForm3::OpenPath(const Side& side, const std::string& path) {
  // The whole file is read before the grid is touched, so a file that
  // cannot be read, or whose width line is no number, leaves the grid, its
  // counter and its width exactly as they were.
  tunevault::SongList list;
  const tunevault::Status status = tunevault::ReadSongList(path, list);
  if (!status.ok()) {
    // With two lists given at once, the user learns which one failed.
    ShowError(this, path, status.message);
    return;
  }
  // The new entries take the place of every row a longer list held before,
  // so none of it shows through or comes back later.
  side.count = static_cast<int32_t>(list.entries.size()) + 1;
  side.table.SetEntries(std::move(list.entries));
  side.width = list.width;
  side.grid->TableChanged();
  side.skipped = tunevault::SkippedLinesNote(list.skippedLines, path.substr(path.find_last_of('/') + 1));
  ShowSkipped();
}

void TForm3::Save(const Side& side, FileDialog* dialog) {
  const std::optional<QString> path = dialog->Execute();
  if (!path) return;
  const tunevault::Status status = tunevault::WriteCompareList(StoredPath(*path), side.table.Entries(), side.width);
  if (!status.ok()) ShowError(this, status.message);
}

void TForm3::Clear(const Side& side) {
  side.table.SetEntries(side.table.Entries().Cleared());
  side.count = 1;
  side.grid->TableChanged();
  side.skipped.clear();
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
  Label1->setText(skipped);
  Label1->setToolTip(skipped);
}

void TForm3::Button3Click() {
  QPushButton* buttons[] = {Button1, Button2, Button3, Button4, Button5, Button6, Button7};
  for (QPushButton* button : buttons) button->setEnabled(false);

  tunevault::CompareResult result =
      tunevault::CompareLists(ownTable.Entries(), friendTable.Entries(),
                              CheckBox1->isChecked() ? tunevault::Matching::kLoose : tunevault::Matching::kExact);
  const QString counts = QString::fromStdString(tunevault::CompareSummary(result));

  // Each side shows the entries left, in place in the list it was opened
  // from, each with its own artist and song texts.
  auto refill = [](const Side& side, tunevault::EntryList& left) {
    side.count = static_cast<int32_t>(left.size()) + 1;
    side.table.SetEntries(std::move(left));
    side.grid->TableChanged();
  };
  refill(Own(), result.ownLeft);
  refill(Friend(), result.friendLeft);
  Label1->setText(counts);
  // The counts fill the line; what the lists skipped stays at hand.
  const QString skipped = Skipped();
  Label1->setToolTip(skipped.isEmpty() ? QString() : counts + "\n" + skipped);

  for (QPushButton* button : buttons) button->setEnabled(true);
}
