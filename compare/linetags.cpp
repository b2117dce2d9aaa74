#include "compare/linetags.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "base/utf8chars.h"
#include "listfile/entrylistbuilder.h"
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

// Whether `song` holds a tag at character `column`: two spaces before it,
// no space at its start and at most kMaxTagCharacters characters. `at`
// gets its byte offset.
bool TagAt(std::string_view song, int64_t column, size_t& at) {
  at = SkipChars(song, column);
  return at >= 2 && at < song.size() && song[at - 2] == ' ' && song[at - 1] == ' ' && song[at] != ' ' &&
         CharCount(song.substr(at)) <= kMaxTagCharacters;
}

// The columns at which the song of the first entry may hold a tag, the
// longest tag first.
std::vector<int64_t> TagColumns(std::string_view song) {
  std::vector<int64_t> columns;
  size_t start = song.size();
  for (int chars = 0; chars < kMaxTagCharacters && start > 0; ++chars) {
    start = PrevCharStart(song, start);
    size_t at = 0;
    const int64_t column = CharCount(song.substr(0, start));
    if (TagAt(song, column, at)) columns.push_back(column);
  }
  std::reverse(columns.begin(), columns.end());
  return columns;
}

// Whether every entry's song holds a tag at `column`, not all of them the
// same; `ends` gets where each song's tag begins.
bool TagsAt(const EntryList& entries, int64_t column, std::vector<size_t>& ends) {
  ends.clear();
  std::string_view first;
  bool differ = false;
  for (const EntryView entry : entries) {
    size_t at = 0;
    if (!TagAt(entry.song, column, at)) return false;
    const std::string_view tag = entry.song.substr(at);
    if (ends.empty()) first = tag;
    differ = differ || tag != first;
    ends.push_back(at);
  }
  return differ;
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

bool SplitLineTags(SongList& list) {
  if (list.entries.size() < 2 || !list.listNames.empty()) return false;
  std::vector<size_t> ends;
  bool found = false;
  for (const int64_t column : TagColumns(list.entries[0].song)) {
    if ((found = TagsAt(list.entries, column, ends))) break;
  }
  if (!found) return false;
  EntryListBuilder songs;
  std::vector<std::string> names;
  std::unordered_map<std::string_view, uint32_t> numbers;  // of each name, into the entries' texts
  std::vector<uint32_t> listOf;
  size_t i = 0;
  for (const EntryView entry : list.entries) {
    const std::string_view tag = entry.song.substr(ends[i]);
    const std::string_view song = entry.song.substr(0, ends[i++]);
    songs.Add(entry.artist, song.substr(0, song.find_last_not_of(' ') + 1));
    const auto [number, added] = numbers.try_emplace(tag, static_cast<uint32_t>(names.size()));
    if (added) names.emplace_back(tag);
    listOf.push_back(number->second);
  }
  songs.NoteArtistChars(list.entries.LongestArtist());
  list.entries = songs.Finish();
  list.listNames = std::move(names);
  list.listOf = std::move(listOf);
  return true;
}

}  // namespace tunevault
