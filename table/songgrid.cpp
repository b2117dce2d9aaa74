#include "table/songgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

SongGrid::SongGrid(const tunevault::CellTexts* table, std::initializer_list<int> columnWidths, QWidget* parent)
    : QTableView(parent), model_(new SongTableModel(table, this)), widths_(columnWidths) {
  setModel(model_);
  // The grid keeps the system's colours even on a navy window.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
  setPalette(colours);
  setShowGrid(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setCornerButtonEnabled(false);

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setMinimumSectionSize(kRowHeight);

  QHeaderView* header = horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setMinimumSectionSize(5);
  header->setFixedHeight(kRowHeight);
  for (int col = 0; col < widths_.size(); ++col) setColumnWidth(col, widths_[col]);

  // Presses reach the header and the cells through their own viewports.
  header->viewport()->installEventFilter(this);
  viewport()->installEventFilter(this);
}

void SongGrid::TableChanged() {
  // A reset forgets column widths the user dragged; keep them across it.
  QList<int> widths;
  for (int col = 0; col < model_->columnCount(); ++col) widths.append(columnWidth(col));
  model_->TableChanged();
  for (int col = 0; col < widths.size(); ++col) setColumnWidth(col, widths[col]);
}

bool SongGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    auto* press = static_cast<QMouseEvent*>(event);
    auto* source = static_cast<QWidget*>(watched);
    const QPoint inGrid = source->mapTo(this, press->position().toPoint());
    const QPoint origin = contentsRect().topLeft();
    emit mousePressed(press->button(), press->modifiers(), inGrid.x() - origin.x(), inGrid.y() - origin.y());
  }
  return QTableView::eventFilter(watched, event);
}
