/*
 * Works out per-user folder paths from the environment without touching the disk; creating them is
 * a separate step, taken one path level at a time.
 */
#include "base/userfolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace tunevault {
namespace {

std::string ProgramFolder(const char* variable, const char* fallback) {
  const char* base = std::getenv(variable);
  std::string folder;
  if (base != nullptr && base[0] == '/') {
    folder = base;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    folder = std::string(home) + fallback;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/tunevault";
}

}  // namespace

std::string UserCacheFolder() { return ProgramFolder("XDG_CACHE_HOME", "/.cache"); }
std::string UserDataFolder() { return ProgramFolder("XDG_DATA_HOME", "/.local/share"); }

int MakeFolders(const std::string& folder) {
  // Starts at 1 to pass over a leading slash: "/a/b" makes "/a", then "/a/b".
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  // mkdir gives EEXIST for a plain file too, so the whole path is checked here; an empty path
  // skips the loop and gets ENOENT.
  struct stat info{};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace tunevault
