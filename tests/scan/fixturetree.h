// FixtureTree: a throw-away folder tree in the temporary directory, made by
// a test and removed with everything in it (permissions restored first) when
// the test ends.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class FixtureTree {
 public:
  FixtureTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tunevault-scan-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern + "/";
  }
  ~FixtureTree() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory() && !it->is_symlink()) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(root_.c_str(), 0755);
    // Unreadable folders are only found once their parents can be read.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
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

 private:
  std::string root_;
};
