/*
 * Puts several people's song lists into one table and shows it in a grid that can be sorted,
 * narrowed and saved. Lists come in through OpenPeople and ShowPeople, which replace the people,
 * or AddPeople, which extends them; each ends in Regroup, the one place that fills the table and
 * then brings the grid, the column widths and the summary into line. Files are read before Regroup
 * is called, so a failed read leaves the table alone. The grid works on the table through a plain
 * pointer, so a change to the table must be followed by TableChanged, and the table must outlive
 * the grid.
 */
#include "ui/groupwindow/groupwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "compare/readsidelists.h"
#include "page/grouppage.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/keptsettings.h"
#include "ui/widgets/look.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/ownedview.h"
#include "ui/widgets/songgrid.h"
#include "ui/widgets/textbytes.h"

namespace {

constexpr int kWindowFont = 11;
constexpr int kButtonFont = 13;
constexpr int kTextColumn = 170;
constexpr int kHoldersColumn = 64;
constexpr int kPersonColumn = 80;

// A person holding `lists`, named by their names joined by "+".
tunevault::GroupPerson PersonOf(tunevault::SideLists lists) {
  tunevault::GroupPerson person;
  person.lists = std::move(lists);
  // Walks person.lists, since `lists` has been moved from. The "+" is put in only once the name
  // holds something: "Cd1" and "Cd2" give "Cd1+Cd2", and a single list keeps its bare name.
  for (const tunevault::NamedList& list : person.lists.Lists())
    person.name += (person.name.empty() ? "" : "+") + list.name;
  return person;
}

// Whether `lists` hold a song or come from a file: a cleared side holds
// neither.
bool HoldsAnything(const tunevault::SideLists& lists) {
  if (!lists.empty()) return true;
  // A file that was opened but holds no song still counts, by its path.
  return std::any_of(lists.Lists().begin(), lists.Lists().end(),
                     [](const tunevault::NamedList& list) { return !list.path.empty(); });
}

}  // namespace

GroupWindow::GroupWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), table_(std::make_unique<tunevault::GroupTable>()) {
  setWindowTitle("Group");
  setWindowIcon(ProgramIcon());
  PaintNavy(this);
  setFont(BookmanFont(kWindowFont));
  CreateControls();
  openDialog_ = new FileDialog(this, {"GroupOpen", "Text|*.txt", "txt", false, false, {"Playlists|*.m3u *.m3u8",
                                                                                    "All files|*"}});
  saveDialog_ = new FileDialog(this, {"GroupSave", "Tab-separated|*.tsv", "tsv", true, true,
                                      {"Comma-separated|*.csv", "JSON|*.json", "Web page|*.html"}});
  resize(720, 400);
  // Laid out now, so the columns share what the window grows from here.
  layout()->activate();
  grid_->ShareGrowth({0, 1});
  // Kept for ShowPeople, which passes it on whenever it shows the window.
  placed_ = KeepWindowPlace(this, "group");
}

// Members are destroyed before the QWidget base deletes its children, so without this the table
// would be gone while the grid still stood. A child deleted early leaves its parent's list and is
// not deleted twice.
GroupWindow::~GroupWindow() {
  // The grid reads the table: take it down first.
  delete grid_;
  delete openDialog_;
  delete saveDialog_;
}

void GroupWindow::CreateControls() {
  addButton_ = new QPushButton("&Add lists\u2026", this);
  addButton_->setObjectName("addButton");
  looseBox_ = new QCheckBox("Loose match", this);
  looseBox_->setObjectName("looseBox");
  looseBox_->setToolTip("Songs spelled differently count as one song, as a loose compare pairs them");
  PaintWhiteOnNavy(looseBox_);
  saveButton_ = new QPushButton("&Save\u2026", this);
  saveButton_->setObjectName("saveButton");
  for (QWidget* control : {static_cast<QWidget*>(addButton_), static_cast<QWidget*>(looseBox_),
                           static_cast<QWidget*>(saveButton_)})
    control->setFont(BookmanFont(kButtonFont));
  summaryLabel_ = new QLabel(this);
  summaryLabel_->setObjectName("summaryLabel");
  summaryLabel_->setTextFormat(Qt::PlainText);
  summaryLabel_->setFont(BookmanFont(kButtonFont));
  PaintWhiteOnNavy(summaryLabel_);
  // No widths are given yet: the number of columns depends on the people, so Regroup sets them.
  grid_ = new SongGrid(table_.get(), {}, this);
  grid_->setObjectName("groupGrid");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addButton_);
  buttons->addWidget(looseBox_);
  buttons->addWidget(saveButton_);
  buttons->addWidget(summaryLabel_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(buttons);
  layout->addWidget(grid_, 1);

  connect(addButton_, &QPushButton::clicked, this, &GroupWindow::AddClick);
  connect(saveButton_, &QPushButton::clicked, this, &GroupWindow::SaveClick);
  // Regroup takes its people by value, so the table is handed a copy and not a reference to the
  // vector it is about to replace.
  connect(looseBox_, &QCheckBox::toggled, this, [this] { Regroup(table_->People()); });
  // A click on a column's title sorts by it.
  connect(grid_, &SongGrid::mousePressed, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton || y >= grid_->horizontalHeader()->height()) return;
    const int column = grid_->horizontalHeader()->logicalIndexAt(x);
    // The click was on the header's height but beside the last column.
    if (column < 0) return;
    table_->SortBy(column);
    grid_->TableChanged();
  });
  connect(grid_, &SongGrid::shownRowsChanged, this, &GroupWindow::ShowSummary);
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, grid_, &SongGrid::StartFind);
}

bool GroupWindow::OpenPeople(const std::vector<std::vector<std::string>>& paths, bool loose) {
  // Everything is read into this local vector first; the first list that fails returns before
  // ShowPeople, with the table and the Loose match box untouched.
  std::vector<tunevault::SideLists> people;
  for (const std::vector<std::string>& lists : paths) {
    if (lists.empty()) continue;
    std::string failed;
    if (const tunevault::Status status = tunevault::ReadSideLists(lists, people.emplace_back(), failed);
        !status.ok()) {
      ShowError(this, failed, status.message);
      return false;
    }
  }
  ShowPeople(people, loose);
  return true;
}

void GroupWindow::ShowPeople(const std::vector<tunevault::SideLists>& lists, bool loose) {
  std::vector<tunevault::GroupPerson> people;
  for (const tunevault::SideLists& person : lists)
    if (HoldsAnything(person)) people.push_back(PersonOf(person));
  {
    // Without the blocker, setChecked would emit toggled and its handler would regroup the people
    // about to be replaced. The box must still be set before Regroup, which reads the matching
    // from it.
    const QSignalBlocker quiet(looseBox_);
    looseBox_->setChecked(loose);
  }
  Regroup(std::move(people));
  ShowOverOwner(this, placed_);
}

bool GroupWindow::AddPeople(const std::vector<std::string>& lists) {
  // Works on a copy, so adding is all or nothing: if the third of three files cannot be read, the
  // two before it are not added either.
  std::vector<tunevault::GroupPerson> people = table_->People();
  for (const std::string& path : lists) {
    tunevault::GroupPerson person;
    std::string failed;
    if (const tunevault::Status status = tunevault::ReadSideLists({path}, person.lists, failed); !status.ok()) {
      ShowError(this, failed, status.message);
      return false;
    }
    // One path was read for this person, so the first list's name is the whole name; front() needs
    // the read to have left at least one list.
    person.name = person.lists.Lists().front().name;
    people.push_back(std::move(person));
  }
  Regroup(std::move(people));
  return true;
}

void GroupWindow::AddClick() {
  const std::optional<QStringList> paths = openDialog_->ExecuteSeveral();
  if (!paths) return;
  std::vector<std::string> lists;
  for (const QString& path : *paths) lists.push_back(StoredPath(path));
  // The result is not needed here: AddPeople has already shown the message for a failure.
  AddPeople(lists);
}

void GroupWindow::SaveClick() {
  const std::optional<QString> path = saveDialog_->Execute();
  if (!path) return;
  const tunevault::Status status = tunevault::SaveGroupFile(StoredPath(*path), table_->People(), table_->Group());
  if (!status.ok()) ShowFileError(this, StoredPath(*path), status);
}

// The order matters: the table is filled first, then the grid learns of its new rows and columns,
// and only then can widths be set for each column.
void GroupWindow::Regroup(std::vector<tunevault::GroupPerson> people) {
  table_->SetPeople(std::move(people), looseBox_->isChecked() ? tunevault::Matching::kLoose : tunevault::Matching::kExact);
  grid_->TableChanged();
  QList<int> widths;
  // With six columns the widths are 170, 170, 64, 80, 80 and 80: two texts, the holders' count,
  // then one column a person.
  for (int column = 0; column < table_->ColCount(); ++column)
    widths.append(column < 2 ? kTextColumn : column == 2 ? kHoldersColumn : kPersonColumn);
  grid_->SetSharedWidths(widths);
  ShowSummary();
}

void GroupWindow::ShowSummary() {
  const tunevault::GroupTable& table = *table_;
  std::string text = tunevault::GroupSummary(table.Group(), table.People().size());
  // Added only while a find narrows the grid, for example "; 12 shown"; shownRowsChanged calls
  // this again as the rows change.
  if (grid_->Narrowed())
    text += "; " + std::to_string(grid_->ShownEntries()) + " shown";
  summaryLabel_->setText(QFile::decodeName(QByteArray::fromStdString(text)));
}

void GroupWindow::keyPressEvent(QKeyEvent* event) {
  if (!HideOnEscape(this, event)) QWidget::keyPressEvent(event);
}
