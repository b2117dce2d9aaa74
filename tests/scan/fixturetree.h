// FixtureTree: a throw-away folder tree in the temporary directory, made by
// a test and removed with everything in it (permissions restored first) when
// the test ends, also parts deeper than PATH_MAX.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class FixtureTree {
 public:
  FixtureTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tunevault-scan-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern + "/";
  }
  ~FixtureTree() {
    ::chmod(root_.c_str(), 0755);
    const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      EmptyFolderAt(fd);
      ::close(fd);
    }
    ::rmdir(root_.c_str());
  }
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  // The tree's own folder, ending with '/'.
  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + relative; }

  // Makes the folder and any folders above it.
  std::string Folder(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
    return Path(relative) + "/";
  }
  // A file of `bytes` bytes (sparse: nothing is written).
  void File(const std::string& relative, int64_t bytes = 0) const {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const int rc = ::ftruncate(fd, static_cast<off_t>(bytes));
    ::close(fd);
    if (rc != 0) throw std::runtime_error("cannot size " + path);
  }
  void Link(const std::string& target, const std::string& relative) const {
    if (::symlink(target.c_str(), Path(relative).c_str()) != 0) throw std::runtime_error("symlink failed");
  }
  void Fifo(const std::string& relative) const {
    if (::mkfifo(Path(relative).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }
  void Mode(const std::string& relative, mode_t mode) const { ::chmod(Path(relative).c_str(), mode); }

  // A chain of `levels` folders below the folder `relative`, each named
  // `name`, every one holding the files `files` (sparse, one byte each).
  // Returns the deepest folder's full path, ending with '/': with enough
  // levels longer than PATH_MAX, which no single call can open, so the
  // chain is made one folder at a time.
  std::string Chain(const std::string& relative, int levels, const std::string& name,
                    const std::vector<std::string>& files) const {
    std::string path = Folder(relative);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
      const int made = ::mkdirat(fd, name.c_str(), 0755);
      const int next = made == 0 ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
      ::close(fd);
      fd = next;
      path += name + "/";
      for (const std::string& file : files) {
        const int f = fd < 0 ? -1 : ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (f < 0 || ::ftruncate(f, 1) != 0) throw std::runtime_error("cannot make " + file + " in the chain");
        ::close(f);
      }
    }
    if (fd < 0) throw std::runtime_error("cannot make the chain below " + relative);
    ::close(fd);
    return path;
  }

 private:
  // Removes everything in the folder, however deep, each folder made
  // readable and writable first.
  static void EmptyFolderAt(int dirfd) {
    std::vector<std::pair<std::string, bool>> entries;
    if (DIR* dir = ::fdopendir(::dup(dirfd))) {
      while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        entries.emplace_back(name, ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
      }
      ::closedir(dir);
    }
    for (const auto& [name, folder] : entries) {
      if (!folder) {
        ::unlinkat(dirfd, name.c_str(), 0);
        continue;
      }
      ::fchmodat(dirfd, name.c_str(), 0755, 0);
      const int sub = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        EmptyFolderAt(sub);
        ::close(sub);
      }
      ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
    }
  }

  std::string root_;
};
