#include "ui/mainwindow/tform1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "listfile/backgroundsave.h"
#include "scan/backgroundsearch.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/widgets/anchoredlayout.h"
#include "ui/widgets/drivelist.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/look.h"
#include "ui/widgets/songgrid.h"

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
  SAVE1 = new FileDialog(this, {"SAVE1", "Text (*.txt)|*.txt", "txt", true, true});
  ConnectHandlers();
  FormCreate();
}

TForm1::~TForm1() {
  // A search still running reads the table: stop it first; a list being
  // written reads it too, and is written to its end. The grid reads the
  // table as well, which is destroyed before the window's children: take the
  // grid down next.
  search_.reset();
  save_.reset();
  delete string1;
  delete SAVE1;
}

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

  string1 = new SongGrid(&table, {147, 168, 55}, this);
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
  auto item = [this](const char* text) {
    QAction* action = PopupMenu1->addAction(text);
    action->setCheckable(true);
    return action;
  };
  // Plain check items in menu order; the handlers keep one key checked.
  Name1 = item("Artist");
  Size1 = item("Size");
  Songname1 = item("Songname");
  Inverstorder1 = item("Inverted order");
  Name1->setChecked(true);
  QFont bold = PopupMenu1->font();
  bold.setBold(true);
  Name1->setFont(bold);  // the default item
  PopupMenu1->setDefaultAction(Name1);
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

void TForm1::ShowFileCount() {
  // While a search runs the count follows it; an empty table shows what it
  // showed (nothing after Clear list).
  if (Searching()) return;
  if (string1->Narrowed() && string1->Entries() > 0)
    SetAutoSizeText(Label3, QString("%1 of %2").arg(string1->ShownEntries()).arg(string1->Entries()));
  else if (state.songCount > 0)
    SetAutoSizeText(Label3, QString::number(state.songCount));
}

void TForm1::FormCreate() {
  state.songCount = 0;
  table.AddToRow(0, "Artist/Group");
  table.SetCellText(1, 0, "Songname");
  table.SetCellText(2, 0, "Size");
  state.artistWidth = 0;
  state.foundAny = false;
  string1->TableChanged();
}

void TForm1::ClearButtonClick() {
  if (Searching() || Saving()) return;  // the button is disabled; the table is being read
  for (int row = 1; row <= state.songCount; ++row) table.ClearRow(row);
  state.songCount = 0;
  table.SetRowCount(2);
  SetAutoSizeText(Label3, "");
  SetAutoSizeText(Label4, "");
  state.totalBytes = 0;
  string1->TableChanged();
}

// Shows a secondary window without making it modal; one already open is only
// brought to the front.
static void ShowInFront(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

void TForm1::AboutButtonClick() { ShowInFront(Form2); }

void TForm1::CompareButtonClick() { ShowInFront(Form3); }

void TForm1::ExitButtonClick() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program at once, whatever else is open,
  // with nothing asked and nothing saved. A running search is stopped; its
  // thread winds down by itself. A list being written is not cut short: the
  // program ends once it is written, or once its failure has been shown.
  if (Saving()) {
    quitAfterSave_ = true;
    event->ignore();
    return;
  }
  if (Searching()) StopSearch();
  event->accept();
  QApplication::exit(0);
}

void TForm1::CheckBox2Click() {
  if (!CheckBox2->isChecked()) return;
  hide();
  ShowInFront(Form5);
}

void TForm1::HoldControls(bool held) {
  for (QWidget* control : std::initializer_list<QWidget*>{ClearButton, SaveButton, CompareButton, drive1, dir1,
                                                           CheckBox1, CheckBox2})
    control->setEnabled(!held);
  PopupMenu1->setEnabled(!held);
  if (held) PopupMenu1->hide();
}
