#include "compare/sidelisttext.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "base/utf8chars.h"
#include "listfile/locationtag.h"
#include "listfile/longline.h"

namespace tunevault {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int64_t kTagGap = 2;  // spaces at least before a line's tag

// The tag a list's name gives: at most kMaxTagCharacters characters, no
// spaces around it; empty when none can be made.
std::string TagOf(std::string_view name) {
  name = name.substr(0, SkipChars(name, kMaxTagCharacters));
  const size_t begin = std::min(name.find_first_not_of(' '), name.size());
  const size_t end = name.find_last_not_of(' ');
  std::string tag(end == std::string_view::npos ? std::string_view() : name.substr(begin, end + 1 - begin));
  if (std::any_of(tag.begin(), tag.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; })) tag.clear();
  return tag;
}

// Each list's tag, or nothing when a list that holds entries has none.
bool ListTags(const SideLists& lists, std::vector<std::string>& tags) {
  for (const NamedList& list : lists.Lists()) {
    tags.push_back(TagOf(list.name));
    if (tags.back().empty() && !list.entries.empty()) return false;
  }
  return true;
}

// Whether every text fits the columns, so that no line is a long line.
bool AllFit(const EntryList& entries) {
  return std::all_of(entries.begin(), entries.end(), [](const EntryView entry) {
    return CharCount(entry.artist) <= kLongText && CharCount(entry.song) <= kLongText;
  });
}

// The compare form's text with each of its first `lines` lines followed,
// past the longest of them, by the tag of its entry.
std::string AddTags(const std::string& text, const SideLists& lists, const std::vector<std::string>& tags) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  int64_t longest = 0;
  for (size_t line = 0; line < lists.size(); ++line) {
    const size_t end = text.find(kLineEnd, at);
    lines.push_back(std::string_view(text).substr(at, end - at));
    longest = std::max(longest, CharCount(lines.back()));
    at = end + kLineEnd.size();
  }
  const int64_t column = longest + kTagGap;
  std::string tagged;
  tagged.reserve(text.size() + lists.size() * static_cast<size_t>(kTagGap + kMaxTagCharacters));
  for (size_t line = 0; line < lines.size(); ++line) {
    tagged.append(lines[line]);
    tagged.append(static_cast<size_t>(column - CharCount(lines[line])), ' ');
    tagged.append(tags[lists.ListAt(line)]).append(kLineEnd);
  }
  tagged.append(std::string_view(text).substr(at));
  return tagged;
}

}  // namespace

std::string SideListText(const SideLists& lists, int32_t width) {
  const EntryList all = lists.Union();
  std::string text = CompareListText(all, width);
  std::vector<std::string> tags;
  if (lists.ListCount() < 2 || !ListTags(lists, tags) || !AllFit(all)) return text;
  return AddTags(text, lists, tags);
}

Status WriteSideList(const std::string& path, const SideLists& lists, int32_t width) {
  if (lists.ListCount() < 2) return WriteCompareList(path, lists.Union(), width);
  size_t failed = 0;
  const int error = WriteFilesTogether({{path, SideListText(lists, width)}}, failed);
  return error == 0 ? Status{} : Status{IoErrorText(error), error};
}

}  // namespace tunevault
