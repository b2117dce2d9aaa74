#include "table/songgrid.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/text.h"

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
  setTextElideMode(Qt::ElideRight);
  setCornerButtonEnabled(false);
  // Tab belongs to the window's keyboard order, not to the cells.
  setTabKeyNavigation(false);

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
  header->setTextElideMode(Qt::ElideRight);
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

int SongGrid::DividerAt(int x) const {
  // The header's own rule: within the grip margin of a section's start (the
  // divider of the section before it) or of its end.
  const QHeaderView* header = horizontalHeader();
  const int visual = header->visualIndexAt(x);
  if (visual < 0) return -1;
  const int logical = header->logicalIndex(visual);
  const int offset = x - header->sectionViewportPosition(logical);
  const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
  if (offset < grip) {
    for (int before = visual - 1; before >= 0; --before)
      if (!header->isSectionHidden(header->logicalIndex(before))) return header->logicalIndex(before);
    return -1;
  }
  if (offset > header->sectionSize(logical) - grip) return logical;
  return -1;
}

int SongGrid::sizeHintForColumn(int column) const {
  // Every row counts, measured by its text alone: asking the delegate cell by
  // cell, as the view would, takes too long on a table of 100,000 songs. Each
  // text gets a cheap upper bound first, the sum of its characters' widths
  // with room for kerning, every byte of a non-ASCII character counted as the
  // font's widest; texts are measured from the widest bound down until no
  // text left can be wider, each distinct text once.
  const QFontMetricsF metrics(font());
  const qreal widestCharacter = std::max(metrics.maxWidth(), metrics.height());
  constexpr qreal kKerningRoom = 0.5;
  std::array<qreal, 256> byteWidth;
  for (int byte = 0; byte < 256; ++byte)
    byteWidth[byte] = byte < 0x80 ? metrics.horizontalAdvance(QChar(byte)) + kKerningRoom : widestCharacter;

  const tunevault::CellTexts& songs = table();
  std::vector<std::pair<qreal, std::string_view>> texts;
  texts.reserve(static_cast<size_t>(std::max(0, songs.RowCount() - 1)));
  for (int row = 1; row < songs.RowCount(); ++row) {
    const std::string_view text = songs.Cell(column, row);
    qreal bound = 1;
    for (unsigned char byte : text) bound += byteWidth[byte];
    if (!text.empty()) texts.emplace_back(bound, text);
  }
  std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  qreal widest = 0;
  std::string_view last;
  for (const auto& [bound, text] : texts) {
    if (bound <= widest) break;
    if (text == last) continue;
    last = text;
    widest = std::max(widest, metrics.horizontalAdvance(ShownText(text)));
  }
  // The delegate's room around the text, on either side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  return static_cast<int>(std::ceil(widest)) + 2 * margin;
}

void SongGrid::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Tab leaves the grid as Tab does; it is the key that leaves any
  // control that keeps Tab for itself.
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  if (tab && (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
    const bool forward = event->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
    if (focusNextPrevChild(forward)) {
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void SongGrid::AcceptListDrops() {
  viewport()->setAcceptDrops(true);
  horizontalHeader()->viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
}

namespace {

// The path of a local file's URL as the file system's bytes, or nothing.
std::optional<QByteArray> LocalPath(const QUrl& url) {
  if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) return std::nullopt;
  // The path as the URL carries it, percent-encoded, so that a name that is
  // not valid UTF-8 keeps its bytes.
  QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<QByteArray> SongGrid::DroppedFile(const QMimeData* mime) {
  const std::optional<QList<QByteArray>> paths = DroppedFiles(mime);
  if (!paths || paths->size() != 1) return std::nullopt;
  return paths->front();
}

std::optional<QList<QByteArray>> SongGrid::DroppedFiles(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return std::nullopt;
  QList<QByteArray> paths;
  for (const QUrl& url : mime->urls()) {
    std::optional<QByteArray> path = LocalPath(url);
    if (!path) return std::nullopt;
    paths.append(*path);
  }
  if (paths.isEmpty()) return std::nullopt;
  return paths;
}

bool SongGrid::FilterDrag(QEvent* event) {
  auto* drag = static_cast<QDropEvent*>(event);
  const std::optional<QList<QByteArray>> paths = DroppedFiles(drag->mimeData());
  // Only ever a copy: a move would let the source delete the file.
  if (!paths || !(drag->possibleActions() & Qt::CopyAction)) {
    drag->ignore();
    return true;
  }
  drag->setDropAction(Qt::CopyAction);
  drag->accept();
  if (event->type() == QEvent::Drop) {
    // Opening may show a message box; let the drop end first.
    QMetaObject::invokeMethod(
        this,
        [this, dropped = *paths] {
          if (dropped.size() == 1)
            emit listDropped(dropped.front());
          else
            emit listsDropped(dropped);
        },
        Qt::QueuedConnection);
  }
  return true;
}

bool SongGrid::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* press = static_cast<QMouseEvent*>(event);
      auto* source = static_cast<QWidget*>(watched);
      const bool onHeader = source == horizontalHeader()->viewport();
      const QPoint at = press->position().toPoint();
      // A left press on a divider is the header's: a drag or a fit.
      if (onHeader && press->button() == Qt::LeftButton && DividerAt(at.x()) >= 0) return false;
      const QPoint inGrid = source->mapTo(this, at);
      const QPoint origin = contentsRect().topLeft();
      emit mousePressed(press->button(), press->modifiers(), inGrid.x() - origin.x(), inGrid.y() - origin.y());
      // Anything else on the header is the grid's alone.
      if (onHeader) return true;
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (static_cast<QWidget*>(watched)->acceptDrops()) return FilterDrag(event);
      break;
    default:
      break;
  }
  return QTableView::eventFilter(watched, event);
}
