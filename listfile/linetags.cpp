#include "listfile/linetags.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/utf8chars.h"
#include "listfile/entrylistbuilder.h"
#include "listfile/locationtag.h"

namespace tunevault {
namespace {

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

bool MayHoldLineTags(std::string_view firstSong) { return !TagColumns(firstSong).empty(); }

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
