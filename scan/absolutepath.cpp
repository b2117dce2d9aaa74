/*
 * Makes a path absolute by text alone, without asking the file system, putting the working folder
 * before a relative one.
 */
#include "scan/absolutepath.h"

namespace tunevault {
namespace {

// Appends "a//b/./c/" as "/a/b/c"; a ".." is kept as it stands.
void AppendComponents(std::string& out, std::string_view path) {
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (!component.empty() && component != ".") {
      out.push_back('/');
      out.append(component);
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

std::string AbsolutePath(std::string_view path, std::string_view workingFolder) {
  std::string out;
  if (path.empty() || path.front() != '/') AppendComponents(out, workingFolder);
  AppendComponents(out, path);
  // The root leaves no components.
  return out.empty() ? "/" : out;
}

}  // namespace tunevault
