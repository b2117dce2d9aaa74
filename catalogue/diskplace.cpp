/*
 * Finds a folder's file system by matching device numbers against the system's link folders, and
 * decides from that whether a catalogued disk is present. LookUpDiskPlace does the matching
 * through LinkTo and decodes the link names; IsPluggedIn compares its result with the facts kept
 * of the disk.
 */
#include "catalogue/diskplace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace tunevault {
namespace {

// The name of the link in `folder` whose block device is `device`.
std::string LinkTo(const std::string& folder, dev_t device) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat info{};
    // stat follows the link to its device node, whose st_rdev is compared with the folder's
    // st_dev. A dangling link fails here and is passed over.
    if (::stat((folder + "/" + entry->d_name).c_str(), &info) != 0) continue;
    if (S_ISBLK(info.st_mode) && info.st_rdev == device) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// A link name as the system escapes it: "\x20" for a space.
std::string Unescaped(std::string_view name) {
  std::string text;
  for (size_t i = 0; i < name.size(); ++i) {
    // Four characters are needed from i on. In "My\x20Disk" the escape at i = 2 gives character
    // 32, and i moves on to the "D".
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const std::string hex(name.substr(i + 2, 2));
      char* end = nullptr;
      const long value = std::strtol(hex.c_str(), &end, 16);
      // Unless strtol used both characters, the text stays as it stands: "\x2g" is kept whole.
      if (end == hex.c_str() + 2) {
        text.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    text.push_back(name[i]);
  }
  return text;
}

bool HoldsSomething(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool something = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      something = true;
      break;
    }
  }
  ::closedir(dir);
  return something;
}

}  // namespace

std::string DiskRoot() {
  const char* root = std::getenv("TUNEVAULT_DISK_ROOT");
  return root != nullptr && root[0] == '/' ? root : "/";
}

int LookUpDiskPlace(const std::string& folder, const std::string& root, DiskPlace& place) {
  struct stat info{};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  DiskPlace found;
  // A root of "/" becomes empty here, so the paths below begin with a single slash.
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string uuid = LinkTo(base + "/dev/disk/by-uuid", info.st_dev);
  found.uuid = Unescaped(uuid);
  if (!uuid.empty()) found.label = Unescaped(LinkTo(base + "/dev/disk/by-label", info.st_dev));
  struct statvfs space{};
  // A failure here leaves both sizes 0 and does not fail the lookup.
  if (::statvfs(folder.c_str(), &space) == 0) {
    found.capacity = static_cast<int64_t>(space.f_blocks) * static_cast<int64_t>(space.f_frsize);
    found.free = static_cast<int64_t>(space.f_bavail) * static_cast<int64_t>(space.f_frsize);
  }
  place = std::move(found);
  return 0;
}

bool IsPluggedIn(const DiskFacts& disk, const std::string& root, DiskPlace* place) {
  DiskPlace found;
  if (LookUpDiskPlace(disk.folder, root, found) != 0) return false;
  const bool plugged = disk.uuidIsFolder ? found.uuid.empty() && HoldsSomething(disk.folder) : found.uuid == disk.uuid;
  // Filled even when the answer is false, so that RescanDisk can name the disk found instead; a
  // failed lookup leaves it untouched.
  if (place != nullptr) *place = std::move(found);
  return plugged;
}

}  // namespace tunevault
