/*
 * Lists a folder's ancestors and sub-folders as rows and moves when one is opened. Double click
 * and Enter reach OpenLine, which takes the path stored in the row and hands it to OpenFolder;
 * that tidies it, calls Show and emits changed(). Show reads the new folder before it touches
 * directory_ or the model, so a failure leaves the list as it was. The constructor calls Show
 * directly and emits nothing.
 */
#include "ui/widgets/folderlist.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <cstring>
#include <vector>

#include "scan/folderreader.h"
#include "scan/shownfolders.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/textbytes.h"

namespace {

constexpr int kPathRole = Qt::UserRole + 1;   // the folder's full path, as bytes
constexpr int kLevelRole = Qt::UserRole + 2;  // indentation steps

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Each line indented by its level; every line kLineHeight high.
class IndentedLines : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shifted = option;
    // Moves just the left edge of a copied option: level 3 starts 30 pixels in, and the right edge
    // stays.
    shifted.rect.setLeft(option.rect.left() + FolderList::kIndent * index.data(kLevelRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    // The indentation is added to the width so that it counts towards horizontal scrolling.
    return {natural.width() + FolderList::kIndent * index.data(kLevelRole).toInt(), FolderList::kLineHeight};
  }
};

}  // namespace

FolderList::FolderList(QWidget* parent) : QListView(parent), model_(new QStandardItemModel(this)) {
  setModel(model_);
  setItemDelegate(new IndentedLines(this));
  setUniformItemSizes(true);
  setIconSize(QSize(kLineHeight, kLineHeight - 2));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Opening is by double click or Enter only; `activated` would also fire on
  // a single click under some styles.
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { OpenLine(index.row()); });
  // An unreadable working directory falls back to the root without a message box.
  if (!Show(tunevault::WorkingDirectory(), false)) Show("/", false);
}

std::string FolderList::FolderAt(int row) const {
  const QModelIndex index = model_->index(row, 0);
  // A row out of range gives an empty path, which OpenLine takes as nothing to open.
  if (!index.isValid()) return {};
  const QByteArray path = index.data(kPathRole).toByteArray();
  return std::string(path.constData(), static_cast<size_t>(path.size()));
}

bool FolderList::OpenLine(int row) {
  const std::string path = FolderAt(row);
  return !path.empty() && OpenFolder(path);
}

// Takes a copy because trailing slashes are trimmed: "/music//" becomes "/music", while "/" keeps
// its one character. Without the trim, the comparison with directory_ would miss the folder
// already shown.
bool FolderList::OpenFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path.front() != '/' || path == directory_) return false;
  if (!Show(path, true)) return false;
  // Emitted after Show has set directory_, so a listener that calls directory() gets the new
  // folder.
  emit changed();
  return true;
}

bool FolderList::Show(const std::string& path, bool complain) {
  int error = 0;
  const std::vector<std::string> subfolders = tunevault::ShownSubfolders(path, &error);
  if (error != 0) {
    if (complain) ShowError(this, "Cannot open the folder " + path + ": " + std::strerror(error) + ".");
    return false;
  }
  directory_ = path;

  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // Deletes the old rows. The path being opened survives because FolderAt returned a copy of it.
  model_->clear();
  auto add = [this](const QIcon& icon, std::string_view name, const std::string& full, int level) {
    auto* item = new QStandardItem(icon, ShownText(name));
    item->setData(Bytes(full), kPathRole);
    item->setData(level, kLevelRole);
    // The model owns the item from here on.
    model_->appendRow(item);
  };

  // The root, then one line per folder down to the directory.
  add(open, "/", "/", 0);
  int level = 0;
  // For "/srv/music" the first pass adds "srv" with path "/srv" at level 1, the second "music"
  // with the full path at level 2. Doubled slashes give an empty piece, which is skipped.
  for (size_t start = 1; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) add(open, std::string_view(path).substr(start, end - start), path.substr(0, end), ++level);
    start = end + 1;
  }
  // Must be taken before the sub-folders are added, while the directory's own line is still the
  // last.
  const int current = model_->rowCount() - 1;
  // The root already ends in a slash; adding another would give "//name".
  const std::string prefix = path == "/" ? path : path + "/";
  for (const std::string& name : subfolders) add(closed, name, prefix + name, level + 1);

  // From the top, so the way down shows, unless the folder's line would be
  // out of sight.
  setCurrentIndex(model_->index(current, 0));
  scrollToTop();
  scrollTo(currentIndex());
  return true;
}

std::string FolderList::Drive() const {
  return StoredPath(QStorageInfo(QFile::decodeName(Bytes(directory_))).rootPath());
}

void FolderList::SetDrive(const std::string& mountPoint) {
  // Compares file systems, not folders: with the list on "/srv/music" in the root file system,
  // choosing "/" leaves it there.
  if (mountPoint == Drive()) return;
  OpenFolder(mountPoint);
}

void FolderList::keyPressEvent(QKeyEvent* event) {
  // Enter is handled here and not passed to QListView; without a current line it takes the
  // ordinary way.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
    OpenLine(currentIndex().row());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}
