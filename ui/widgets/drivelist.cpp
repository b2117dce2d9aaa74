/*
 * Fills the drop-down with mount points and tracks the one in effect. MountedRoots filters what Qt
 * reports, SetRoots shows a set of roots and selects the one holding a folder, and Pick emits
 * changed() when the choice differs from shown_. Row i of the box stands for roots_[i], so
 * SetRoots replaces both together.
 */
#include "ui/widgets/drivelist.h"

#include <sys/stat.h>

#include <QStorageInfo>
#include <algorithm>
#include <set>
#include <string_view>

#include "scan/folderreader.h"
#include "ui/widgets/textbytes.h"

namespace {

// File systems that hold no user files: the kernel's views, memory-backed
// scratch space, container layers and packaged system images.
bool IsSystemFileSystem(const QByteArray& type) {
  static const std::set<std::string_view> kTypes = {
      "autofs",     "binfmt_misc", "bpf",         "cgroup",     "cgroup2",   "configfs",  "debugfs",
      "devfs",      "devpts",      "devtmpfs",    "efivarfs",   "fusectl",   "hugetlbfs", "mqueue",
      "nsfs",       "overlay",     "proc",        "pstore",     "ramfs",     "rootfs",    "rpc_pipefs",
      "securityfs", "selinuxfs",   "squashfs",    "sysfs",      "tmpfs",     "tracefs",   "fuse.lxcfs",
      "fuse.portal", "fuse.gvfsd-fuse", "fuse.snapfuse", "nfsd"};
  return kTypes.count(std::string_view(type.constData(), static_cast<size_t>(type.size()))) != 0;
}

// Asks for a slash right after the folder's length, so "/mnt/ab" is not below "/mnt/a". With "/"
// as the folder an ordinary path fails this test, which is why SetRoots checks the root
// separately.
bool IsBelow(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

// Mount points inside the kernel's own trees.
bool IsSystemPlace(std::string_view path) {
  for (std::string_view tree : {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker"}) {
    // "/run/media/disk" matches the tree "/run" but lies below "/run/media", so it is kept;
    // "/run/lock" is left out.
    if (path == tree || IsBelow(path, tree)) return !IsBelow(path, "/run/media");
  }
  return false;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  // Qt emits activated for a choice by the user, not for setCurrentIndex, so SetRoots stays
  // silent.
  connect(this, &QComboBox::activated, this, &DriveList::Pick);
  SetRoots(MountedRoots(), tunevault::WorkingDirectory());
}

std::vector<DriveRoot> DriveList::MountedRoots() {
  std::vector<DriveRoot> roots;
  roots.push_back({"/", QStorageInfo::root().name()});
  std::set<std::string> seen = {"/"};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || IsSystemFileSystem(volume.fileSystemType())) continue;
    std::string path = StoredPath(volume.rootPath());
    // The set is seeded with "/", so the root volume is not listed twice. The insert copies the
    // path, which the next line then moves away.
    if (IsSystemPlace(path) || !IsFolder(path) || !seen.insert(path).second) continue;
    roots.push_back({std::move(path), volume.name()});
  }
  return roots;
}

QString DriveList::Caption(const DriveRoot& root) {
  QString text = ShownText(root.path);
  if (!root.volumeName.isEmpty()) text += " [" + root.volumeName + "]";
  return text;
}

void DriveList::SetRoots(std::vector<DriveRoot> roots, const std::string& folder) {
  roots_ = std::move(roots);
  clear();
  int holding = 0;
  size_t longest = 0;
  for (size_t i = 0; i < roots_.size(); ++i) {
    addItem(Caption(roots_[i]));
    const std::string& path = roots_[i].path;
    const bool holds = path == "/" || folder == path || IsBelow(folder, path);
    // The deepest mount point wins: for "/mnt/usb/music", "/mnt/usb" (8 characters) beats "/" (1).
    if (holds && path.size() > longest) {
      longest = path.size();
      holding = static_cast<int>(i);
    }
  }
  shown_ = roots_.empty() ? -1 : holding;
  setCurrentIndex(shown_);
}

std::string DriveList::Drive() const {
  // Falls back to "/" when the list is empty and shown_ is -1.
  return shown_ >= 0 && shown_ < static_cast<int>(roots_.size()) ? roots_[static_cast<size_t>(shown_)].path : "/";
}

void DriveList::Pick(int index) {
  if (index < 0 || index >= static_cast<int>(roots_.size())) return;
  // Comes before the comparison so that a direct call also moves the box.
  setCurrentIndex(index);
  if (index == shown_) return;
  shown_ = index;
  emit changed();
}
