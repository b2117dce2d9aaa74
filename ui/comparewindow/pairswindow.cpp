/*
 * Puts a summary line over a grid and lets its owner replace the table, sort it and offer a menu
 * on its rows. The grid is given a pointer to the window's table, so that object stays the same
 * for the window's life: new contents are moved into it, and TableChanged tells the grid after a
 * change. Sorting and the row menu are off until their methods connect them, which is meant to be
 * done once for a window.
 */
#include "ui/comparewindow/pairswindow.h"

#include <QHeaderView>
#include <QLabel>
#include <utility>

#include "ui/widgets/anchoredlayout.h"
#include "ui/widgets/keptsettings.h"
#include "ui/widgets/look.h"
#include "ui/widgets/ownedview.h"
#include "ui/widgets/songgrid.h"

namespace {

constexpr int kWindowFont = 11;
constexpr int kLabelFont = 13;
constexpr int kWidth = 571;
constexpr int kGridHeight = 297;
constexpr int kLabelHeight = 22;

}  // namespace

PairsWindow::PairsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), table_(std::make_unique<tunevault::TextTable>(std::vector<std::string>{})) {
  setWindowIcon(ProgramIcon());
  PaintNavy(this);
  setFont(BookmanFont(kWindowFont));
  resize(kWidth, kLabelHeight + kGridHeight);
  summaryLabel_ = new QLabel(this);
  summaryLabel_->setGeometry(4, 2, kWidth - 8, kLabelHeight - 4);
  summaryLabel_->setTextFormat(Qt::PlainText);
  summaryLabel_->setFont(BookmanFont(kLabelFont));
  PaintWhiteOnNavy(summaryLabel_);
  grid_ = new SongGrid(table_.get(), {}, this);
  grid_->setGeometry(0, kLabelHeight, kWidth, kGridHeight);
  // Made larger, the grid takes the room and its columns share the width.
  setMinimumSize(size());
  auto* layout = new AnchoredLayout(this, size());
  layout->Add(summaryLabel_, AnchoredLayout::kTopWide);
  layout->Add(grid_, AnchoredLayout::kGrow);
  grid_->ShareGrowth();
  grid_->setObjectName("grid");
  summaryLabel_->setObjectName("summaryLabel");
}

// Members are destroyed before QWidget deletes its children, so a grid left to QWidget would
// outlive the table it points to.
PairsWindow::~PairsWindow() {
  // The grid reads the table: take it down first.
  delete grid_;
}

// KeepWindowPlace stands first so that it runs even when placed_ is already true; once true, the
// flag stays so.
void PairsWindow::KeepPlace(const QString& key) { placed_ = KeepWindowPlace(this, key) || placed_; }

void PairsWindow::MakeSortable() {
  connect(grid_, &SongGrid::mousePressed, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    // A press lower than the header's height is on a row and does not sort. Right of the last
    // column, logicalIndexAt gives -1, which is refused below.
    if (button != Qt::LeftButton || y >= grid_->horizontalHeader()->height()) return;
    const int column = grid_->horizontalHeader()->logicalIndexAt(x);
    if (column >= 0) SortBy(column);
  });
}

void PairsWindow::OfferRowMenu(std::function<void(size_t row, const QPoint& globalAt)> menu) {
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this, [this, menu = std::move(menu)](const QPoint& at) {
    const QModelIndex index = grid_->indexAt(at);
    if (!index.isValid()) return;
    // Table row 0 holds the titles, so one is taken off: table row 3 reaches the menu as 2, and
    // the title row becomes -1 and is refused.
    const int row = grid_->songModel()->TableRow(index.row()) - 1;
    if (row >= 0) menu(static_cast<size_t>(row), grid_->viewport()->mapToGlobal(at));
  });
}

void PairsWindow::SortBy(int column) {
  // Worked out before sortColumn_ changes, since it compares with the last column pressed.
  // Pressing column 2 three times gives false, true, false; another column starts at false again.
  inverted_ = column == sortColumn_ && !inverted_;
  sortColumn_ = column;
  table_->Sort(column, inverted_);
  grid_->TableChanged();
}

void PairsWindow::ShowTable(const QString& caption, const QString& summary, tunevault::TextTable table,
                            std::initializer_list<int> widths) {
  *table_ = std::move(table);
  // Forgets the last sort, so the first press on a title of the new table gives the plain order.
  sortColumn_ = -1;
  inverted_ = false;
  setWindowTitle(caption);
  summaryLabel_->setText(summary);
  grid_->TableChanged();
  grid_->SetSharedWidths(QList<int>(widths));
  ShowOverOwner(this, placed_);
}

void PairsWindow::keyPressEvent(QKeyEvent* event) {
  if (!HideOnEscape(this, event)) QWidget::keyPressEvent(event);
}
