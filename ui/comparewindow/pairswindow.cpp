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
  Summary = new QLabel(this);
  Summary->setGeometry(4, 2, kWidth - 8, kLabelHeight - 4);
  Summary->setTextFormat(Qt::PlainText);
  Summary->setFont(BookmanFont(kLabelFont));
  PaintWhiteOnNavy(Summary);
  Grid = new SongGrid(table_.get(), {}, this);
  Grid->setGeometry(0, kLabelHeight, kWidth, kGridHeight);
  // Made larger, the grid takes the room and its columns share the width.
  setMinimumSize(size());
  auto* layout = new AnchoredLayout(this, size());
  layout->Add(Summary, AnchoredLayout::kTopWide);
  layout->Add(Grid, AnchoredLayout::kGrow);
  Grid->ShareGrowth();
}

PairsWindow::~PairsWindow() {
  // The grid reads the table: take it down first.
  delete Grid;
}

void PairsWindow::KeepPlace(const QString& key) { placed_ = KeepWindowPlace(this, key) || placed_; }

void PairsWindow::MakeSortable() {
  connect(Grid, &SongGrid::mousePressed, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton || y >= Grid->horizontalHeader()->height()) return;
    const int column = Grid->horizontalHeader()->logicalIndexAt(x);
    if (column >= 0) SortBy(column);
  });
}

void PairsWindow::SortBy(int column) {
  inverted_ = column == sortColumn_ && !inverted_;
  sortColumn_ = column;
  table_->Sort(column, inverted_);
  Grid->TableChanged();
}

void PairsWindow::ShowTable(const QString& caption, const QString& summary, tunevault::TextTable table,
                            std::initializer_list<int> widths) {
  *table_ = std::move(table);
  sortColumn_ = -1;
  inverted_ = false;
  setWindowTitle(caption);
  Summary->setText(summary);
  Grid->TableChanged();
  Grid->SetSharedWidths(QList<int>(widths));
  ShowOverOwner(this, placed_);
}

void PairsWindow::keyPressEvent(QKeyEvent* event) {
  if (!HideOnEscape(this, event)) QWidget::keyPressEvent(event);
}
