#include "ui/widgets/songgrid.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/loosefind.h"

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

  // The find field lies on the header, over its viewport.
  find_ = new QLineEdit(header);
  find_->setObjectName("findField");
  find_->setPlaceholderText("Find");
  find_->setToolTip("Show only the songs whose artist or song name holds this text (Ctrl+F); Escape shows all");
  find_->setFocusPolicy(Qt::ClickFocus);  // not a stop of the designed keyboard order
  find_->setFrame(true);
  find_->setAcceptDrops(false);  // a drop on it is a list to open (AcceptListDrops), not text
  find_->installEventFilter(this);
  connect(find_, &QLineEdit::textChanged, this, &SongGrid::ApplyFind);
  connect(header, &QHeaderView::sectionResized, this, &SongGrid::PlaceFindField);
  // A divider dragged, or fitted by a double-click, sets the widths the
  // growth is shared from.
  connect(header, &QHeaderView::sectionResized, this, [this] {
    if (sharing_ && userResizing_ && !sharingNow_) AnchorWidths();
  });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &SongGrid::PlaceFindField);
  PlaceFindField();
}

// The folding of a table's texts on a thread of its own.
// Once the texts are folded it also finds the text typed last, so that the
// window's thread only shows the rows found.
struct SongGrid::FoldJob {
  std::atomic<bool> stop{false};
  tunevault::RowFilter filter;
  std::thread thread;
  std::mutex typedMutex;
  std::string typed;  // the find field's text as last typed; under typedMutex
  // What the thread found, read once it has ended.
  std::string found;
  std::vector<int> rows;
  bool hasRows = false;
};

SongGrid::~SongGrid() { BeforeTableChange(); }

void SongGrid::BeforeTableChange() {
  if (folding_ == nullptr) return;
  folding_->stop = true;
  if (folding_->thread.joinable()) folding_->thread.join();
  folding_.reset();
}

bool SongGrid::PrepareFilter() {
  if (filter_.Prepared()) return true;
  if (!findBeside_ || table().RowCount() - 2 < kFoldBesideRows) {
    filter_.Prepare(table());
    return true;
  }
  const QByteArray typed = find_->text().toUtf8();
  if (folding_ != nullptr) {  // on its way
    const std::lock_guard<std::mutex> lock(folding_->typedMutex);
    folding_->typed.assign(typed.constData(), static_cast<size_t>(typed.size()));
    return false;
  }
  auto job = std::make_shared<FoldJob>();
  job->typed.assign(typed.constData(), static_cast<size_t>(typed.size()));
  folding_ = job;
  job->thread = std::thread([this, job, texts = &table()] {
    job->filter.Prepare(*texts, &job->stop);
    if (job->filter.Prepared()) {
      {
        const std::lock_guard<std::mutex> lock(job->typedMutex);
        job->found = job->typed;
      }
      if (!tunevault::LooseQuery(job->found).Empty()) {
        job->rows = job->filter.Find(job->found);
        job->hasRows = true;
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, job] {
          if (job != folding_) return;  // ended by a change of the table
          job->thread.join();
          folding_.reset();
          if (!job->filter.Prepared()) return;
          filter_ = std::move(job->filter);
          ShowFoundBeside(*job);
        },
        Qt::QueuedConnection);
  });
  return false;
}

template <typename Reset>
void SongGrid::ResetKeepingWidths(const Reset& reset) {
  // A reset forgets column widths the user dragged; keep them across it.
  QList<int> widths;
  for (int col = 0; col < model_->columnCount(); ++col) widths.append(columnWidth(col));
  reset();
  for (int col = 0; col < widths.size(); ++col) setColumnWidth(col, widths[col]);
}

void SongGrid::TableChanged() { TableChanged(tunevault::RowFilter()); }

std::string SongGrid::FindText() const {
  const QByteArray typed = find_->text().toUtf8();
  std::string text(typed.constData(), static_cast<size_t>(typed.size()));
  if (tunevault::LooseQuery(text).Empty()) text.clear();
  return text;
}

void SongGrid::TableChanged(tunevault::RowFilter prepared) {
  // The folded texts were those of the old rows.
  BeforeTableChange();
  filter_ = std::move(prepared);
  const QByteArray typed = find_->text().toUtf8();
  bool narrowed = false;
  if (!tunevault::LooseQuery(std::string_view(typed.constData(), static_cast<size_t>(typed.size()))).Empty() &&
      PrepareFilter()) {
    std::vector<int> rows = filter_.Find(std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
    narrowed = filter_.Narrows();
    if (narrowed) ResetKeepingWidths([&] { model_->ShowOnly(std::move(rows)); });
  }
  if (!narrowed) ResetKeepingWidths([this] { model_->TableChanged(); });
  emit shownRowsChanged();
}

void SongGrid::ApplyFind() {
  const QByteArray typed = find_->text().toUtf8();
  const std::string_view text(typed.constData(), static_cast<size_t>(typed.size()));
  if (tunevault::LooseQuery(text).Empty()) {
    if (Narrowed()) ResetKeepingWidths([this] { model_->TableChanged(); });
  } else if (PrepareFilter()) {
    std::vector<int> rows = filter_.Find(text);
    ResetKeepingWidths([&] { model_->ShowOnly(std::move(rows)); });
  }
  PlaceFindField();
  emit shownRowsChanged();
}

void SongGrid::ShowFoundBeside(FoldJob& job) {
  const QByteArray typed = find_->text().toUtf8();
  if (!job.hasRows || std::string_view(typed.constData(), static_cast<size_t>(typed.size())) != job.found) {
    ApplyFind();  // typed on since, or nothing to find
    return;
  }
  ResetKeepingWidths([&] { model_->ShowOnly(std::move(job.rows)); });
  PlaceFindField();
  emit shownRowsChanged();
}

void SongGrid::StartFind() {
  find_->setFocus(Qt::ShortcutFocusReason);
  find_->selectAll();
}

void SongGrid::ClearFind() { find_->clear(); }

int SongGrid::TextRoom(int width) const {
  // The delegate keeps the focus frame's margin and one pixel on either side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  return width - 2 * margin;
}

void SongGrid::ShareGrowth(std::vector<int> stretching) {
  sharing_ = true;
  stretching_ = std::move(stretching);
  AnchorWidths();
}

void SongGrid::AnchorWidths() {
  anchorWidth_ = width();
  anchorWidths_.clear();
  for (int col = 0; col < model_->columnCount(); ++col) anchorWidths_.append(columnWidth(col));
}

void SongGrid::SetSharedWidths(const QList<int>& widths) {
  anchorWidths_ = widths;
  if (!sharing_) {
    for (int col = 0; col < widths.size(); ++col) setColumnWidth(col, widths[col]);
    return;
  }
  ShareWidths();
}

void SongGrid::SetSharedWidths(const QList<int>& widths, std::vector<int> stretching) {
  stretching_ = std::move(stretching);
  SetSharedWidths(widths);
}

QList<int> SongGrid::SharedWidths() const {
  QList<int> widths;
  for (int col = 0; col < model_->columnCount(); ++col)
    widths.append(sharing_ && col < anchorWidths_.size() ? anchorWidths_[col] : columnWidth(col));
  return widths;
}

bool SongGrid::Stretches(int column) const {
  return stretching_.empty() || std::find(stretching_.begin(), stretching_.end(), column) != stretching_.end();
}

void SongGrid::ShareWidths() {
  if (!sharing_) return;
  const int columns = std::min(static_cast<int>(anchorWidths_.size()), model_->columnCount());
  int growth = width() - anchorWidth_;
  int stretchingSum = 0, anchoredSum = 0, last = -1;
  for (int col = 0; col < columns; ++col) {
    anchoredSum += anchorWidths_[col];
    if (!Stretches(col)) continue;
    stretchingSum += anchorWidths_[col];
    last = col;
  }
  // Columns wider together than the grid was (beside a vertical scroll bar)
  // first come into view as it grows, and only the room past them is shared
  // out; made narrower, they keep their widths.
  const int room = anchorWidth_ - 2 * frameWidth() -
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  if (anchoredSum > room) growth = std::max(0, growth - (anchoredSum - room));
  // Each stretching column takes its part of the growth, rounded down; the
  // last takes what rounding left, so the columns grow by the growth.
  QList<int> widths = anchorWidths_.mid(0, columns);
  if (stretchingSum > 0 && growth != 0) {
    int given = 0;
    for (int col = 0; col < columns; ++col) {
      if (!Stretches(col)) continue;
      const int part = col == last ? growth - given
                                   : static_cast<int>(std::floor(static_cast<double>(growth) * anchorWidths_[col] /
                                                                 stretchingSum));
      given += part;
      widths[col] = std::max(horizontalHeader()->minimumSectionSize(), anchorWidths_[col] + part);
    }
  }
  sharingNow_ = true;
  for (int col = 0; col < columns; ++col)
    if (columnWidth(col) != widths[col]) setColumnWidth(col, widths[col]);
  sharingNow_ = false;
}

void SongGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  ShareWidths();
}

void SongGrid::updateGeometries() {
  QTableView::updateGeometries();
  PlaceFindField();
}

void SongGrid::PlaceFindField() {
  // The stretches of the header that show nothing: the blank end of each
  // column title, short of the dividers' grips, and the room right of the
  // last column. The field takes the room right of the last column when it
  // is wide enough, else the rightmost blank title end that is, else the
  // widest blank stretch there is if it holds a small field, and only when
  // the columns leave none (dragged narrow), the header's right end.
  if (find_ == nullptr) return;  // not made yet
  constexpr int kLeast = 40;
  constexpr int kSmallest = 24;
  constexpr int kMost = 180;
  const QHeaderView* header = horizontalHeader();
  const int right = header->viewport()->width() - 1;
  const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
  const int titleMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const QFontMetrics titles(header->font());
  int chosenLeft = -1, chosenRight = -1;
  int widestLeft = -1, widestRight = -1;
  auto consider = [&](int left, int last) {
    left = std::max(left, 0);
    last = std::min(last, right);
    if (last - left > widestRight - widestLeft) {
      widestLeft = left;
      widestRight = last;
    }
    if (chosenLeft < 0 && last - left + 1 >= kLeast) {
      chosenLeft = left;
      chosenRight = last;
    }
  };
  int columnsEnd = 0;
  for (int visual = header->count() - 1; visual >= 0; --visual) {
    const int logical = header->logicalIndex(visual);
    if (header->isSectionHidden(logical)) continue;
    columnsEnd = std::max(columnsEnd, header->sectionViewportPosition(logical) + header->sectionSize(logical));
  }
  consider(columnsEnd + grip + 1, right);
  for (int visual = header->count() - 1; visual >= 0; --visual) {
    const int logical = header->logicalIndex(visual);
    if (header->isSectionHidden(logical)) continue;
    const int start = header->sectionViewportPosition(logical);
    const QString title = model_->headerData(logical, Qt::Horizontal).toString();
    const int titleEnd = start + 2 * titleMargin + titles.horizontalAdvance(title) + 4;
    consider(std::max(titleEnd, start + grip + 1), start + header->sectionSize(logical) - grip - 2);
  }
  if (chosenLeft < 0 && widestLeft >= 0 && widestRight - widestLeft + 1 >= kSmallest) {
    chosenLeft = widestLeft;
    chosenRight = widestRight;
  }
  if (chosenLeft < 0) {
    chosenLeft = right - kLeast + 1;
    chosenRight = right;
  }
  const int width = std::min(kMost, chosenRight - chosenLeft + 1);
  const QPoint at = header->viewport()->mapTo(header, QPoint(chosenRight - width + 1, 1));
  find_->setGeometry(at.x(), at.y(), width, header->height() - 2);
  // A narrow field keeps its room for the text; Escape empties it anyway.
  find_->setClearButtonEnabled(width >= 100);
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

  // Texts are held by their rows and read again to be measured: a column
  // whose texts are made as they are asked for keeps each only a while.
  const tunevault::CellTexts& songs = table();
  std::vector<std::pair<qreal, int>> bounds;
  bounds.reserve(static_cast<size_t>(std::max(0, songs.RowCount() - 1)));
  for (int row = 1; row < songs.RowCount(); ++row) {
    const std::string_view text = songs.Cell(column, row);
    qreal bound = 1;
    for (unsigned char byte : text) bound += byteWidth[byte];
    if (!text.empty()) bounds.emplace_back(bound, row);
  }
  std::sort(bounds.begin(), bounds.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  qreal widest = 0;
  std::set<std::string, std::less<>> measured;
  for (const auto& [bound, row] : bounds) {
    if (bound <= widest) break;
    const std::string_view text = songs.Cell(column, row);
    if (!measured.emplace(text).second) continue;
    widest = std::max(widest, metrics.horizontalAdvance(ShownCellText(text)));
  }
  // The delegate's room around the text, on either side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  return static_cast<int>(std::ceil(widest)) + 2 * margin;
}

void SongGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !find_->text().isEmpty()) {
    ClearFind();
    event->accept();
    return;
  }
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
  find_->setAcceptDrops(true);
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

std::optional<bool> SongGrid::FilterFindEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) return FilterDrag(event);
  if (type == QEvent::FocusIn && !filter_.Prepared()) {
    // Fold the texts now, so the first key typed answers at once.
    PrepareFilter();
    return std::nullopt;
  }
  if (type != QEvent::KeyPress) return std::nullopt;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_Escape) {
    ClearFind();
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
    setFocus(Qt::OtherFocusReason);  // on to the rows found
    return true;
  }
  return std::nullopt;
}

std::optional<bool> SongGrid::FilterPress(QWidget* source, QMouseEvent* press) {
  const bool onHeader = source == horizontalHeader()->viewport();
  const QPoint at = press->position().toPoint();
  // A left press on a divider is the header's: a drag or a fit.
  if (onHeader && press->button() == Qt::LeftButton && DividerAt(at.x()) >= 0) {
    userResizing_ = true;
    return false;
  }
  const QPoint inGrid = source->mapTo(this, at);
  const QPoint origin = contentsRect().topLeft();
  emit mousePressed(press->button(), press->modifiers(), inGrid.x() - origin.x(), inGrid.y() - origin.y());
  // Anything else on the header is the grid's alone.
  if (onHeader) return true;
  return std::nullopt;
}

bool SongGrid::eventFilter(QObject* watched, QEvent* event) {
  std::optional<bool> answer;
  if (watched == find_) {
    answer = FilterFindEvent(event);
  } else {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        answer = FilterPress(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonRelease:
        if (watched == horizontalHeader()->viewport() && userResizing_) {
          // The double-click's fit comes after its release: let it finish.
          QMetaObject::invokeMethod(this, [this] { userResizing_ = false; }, Qt::QueuedConnection);
        }
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        if (static_cast<QWidget*>(watched)->acceptDrops()) answer = FilterDrag(event);
        break;
      default:
        break;
    }
  }
  return answer ? *answer : QTableView::eventFilter(watched, event);
}
