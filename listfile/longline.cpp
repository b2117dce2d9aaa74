#include "listfile/longline.h"

#include <algorithm>
#include <string>

#include "base/utf8chars.h"

namespace tunevault {
namespace {

// Calls fn(start, end) for every run of spaces in text[from, size), in order.
template <class Fn>
void ForEachRun(std::string_view text, size_t from, const Fn& fn) {
  for (size_t i = from; i < text.size();) {
    if (text[i] != ' ') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && text[i] == ' ') ++i;
    fn(start, i);
  }
}

// The longest run of spaces in `text`, leaving out a run at its start or
// its end when asked (those join the gap beside them).
int64_t LongestRun(std::string_view text, bool withStart, bool withEnd) {
  int64_t longest = 0;
  ForEachRun(text, 0, [&](size_t start, size_t end) {
    if ((start > 0 || withStart) && (end < text.size() || withEnd))
      longest = std::max(longest, static_cast<int64_t>(end - start));
  });
  return longest;
}

int64_t TrailingSpaces(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return static_cast<int64_t>(last == std::string_view::npos ? text.size() : text.size() - last - 1);
}

}  // namespace

bool LongLineGap(std::string_view line, size_t& begin, size_t& end) {
  size_t longest = 0;
  ForEachRun(line, 0, [&](size_t start, size_t stop) {
    if (stop - start <= longest) return;
    longest = stop - start;
    begin = start;
    end = stop;
  });
  return longest > 0;
}

void LongLineSong(std::string_view line, size_t gapEnd, size_t& songEnd) {
  songEnd = line.size();
  size_t tail = std::string_view::npos;
  ForEachRun(line, gapEnd, [&](size_t start, size_t end) {
    if (static_cast<int64_t>(end - start) >= kLongLineTail) tail = start;
  });
  if (tail == std::string_view::npos) return;
  const size_t tag = std::min(line.find_first_not_of(' ', tail), line.size());
  if (CharCount(line.substr(tag)) <= kMaxTagCharacters) songEnd = tail;
}

bool IsLongLine(std::string_view line, int32_t width) {
  const int64_t window = int64_t{width} + 10;
  if (window < kColumnSpaces || static_cast<int64_t>(line.size()) < kLongLineChars) return false;
  const int64_t chars = CharCount(line);
  if (chars < kLongLineChars || chars < window) return false;
  size_t begin = 0, end = 0;
  return TrailingSpaces(line.substr(0, SkipChars(line, window))) < kColumnSpaces && LongLineGap(line, begin, end) &&
         static_cast<int64_t>(end - begin) >= kLongLineTail;
}

int64_t LongLineRuns(std::string_view artist, std::string_view song) {
  return std::max({LongestRun(artist, true, false), LongestRun(song, false, true), TrailingSpaces(song) + kLongLineTail,
                   int64_t{2}});
}

int64_t LongLineGapFor(std::string_view artist, std::string_view song, std::string_view tag, int64_t width) {
  // Longer than every other run.
  const int64_t others = LongLineRuns(artist, song);
  const int64_t window = width + 10;
  if (window < kColumnSpaces) return 0;
  for (int64_t gap = others + 1; gap <= others + kColumnSpaces + 2; ++gap) {
    // The line's first `window` characters.
    std::string start;
    int64_t need = window;
    const auto take = [&](std::string_view text) {
      const size_t bytes = SkipChars(text, need);
      start.append(text.substr(0, bytes));
      need -= CharCount(text.substr(0, bytes));
    };
    const std::string spaces(static_cast<size_t>(std::min(gap, window)), ' ');
    const std::string tail(static_cast<size_t>(kLongLineTail), ' ');
    for (const std::string_view part : {artist, std::string_view(spaces), song, std::string_view(tail), tag}) {
      if (need > 0) take(part);
    }
    if (need > 0) return 0;  // shorter than the columns: never, for a text too long for them
    if (TrailingSpaces(start) < kColumnSpaces) return gap;
    // The artist alone fills the window: no gap changes its end.
    if (CharCount(artist) >= window) return 0;
  }
  return 0;
}

}  // namespace tunevault
