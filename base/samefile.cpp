#include "base/samefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>

namespace tunevault {
namespace {

// A file as a save reaches it: its device and inode, or, not there yet,
// its real folder and name. None for a stream, which is never replaced.
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const struct stat& info) {
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return std::nullopt;
  return Identity{true, info.st_dev, info.st_ino, {}};
}

std::optional<Identity> IdentityOf(const std::string& path) {
  struct stat info;
  if (path == kStandardOutputName) {
    if (fstat(STDOUT_FILENO, &info) != 0) return std::nullopt;
    return IdentityOf(info);
  }
  if (stat(path.c_str(), &info) == 0) return IdentityOf(info);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  Identity identity;
  if (char* real = realpath(folder.c_str(), nullptr)) {
    identity.path = std::string(real) + "/" + name;
    free(real);
  } else {
    identity.path = path;
  }
  return identity;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<Identity> first = IdentityOf(a), second = IdentityOf(b);
  return first && second && *first == *second;
}

}  // namespace tunevault
