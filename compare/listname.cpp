#include "compare/listname.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/linecursor.h"
#include "base/utf8chars.h"
#include "listfile/locationtag.h"

namespace tunevault {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// A tag has at most kMaxTagCharacters characters, so the first line of a
// list that carries one is no longer than its longest artist's padding, its
// song, two spaces and the tag; a first line longer than this much is read
// no further and taken as having no tag.
constexpr size_t kFirstLineBytes = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view FileNameOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string TagOnLine(std::string_view firstLine, const SongList& list) {
  if (list.entries.empty()) return {};
  if (firstLine.starts_with(kUtf8Mark)) firstLine.remove_prefix(kUtf8Mark.size());
  const EntryView first = list.entries[0];
  // The song column begins after the first P + 11 characters.
  const std::string_view rest = firstLine.substr(SkipChars(firstLine, int64_t{list.width} + 11));
  if (first.song.empty() || !rest.starts_with(first.song)) return {};
  const std::string_view after = rest.substr(first.song.size());
  // A tag stands after at least two spaces past the song.
  if (!after.starts_with("  ")) return {};
  const std::string_view tag = Trimmed(after);
  if (CharCount(tag) > kMaxTagCharacters) return {};
  return std::string(tag);
}

std::string ListName(const std::string& path, const SongList& list) {
  std::string tag;
  if (!list.entries.empty()) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      std::string head(kFirstLineBytes, '\0');
      size_t got = 0;
      while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      ::close(fd);
      head.resize(got);
      std::string_view line;
      LineCursor lines(head);
      const bool whole = head.find_first_of("\r\n") != std::string::npos;
      if (whole && lines.Next(line)) tag = TagOnLine(line, list);
    }
  }
  if (!tag.empty()) return tag;
  return std::string(FileNameOf(path));
}

}  // namespace tunevault
