#include "listfile/longline.h"

#include <algorithm>
#include <string>

#include "base/utf8chars.h"

namespace tunevault {
namespace {

// The longest run of spaces in `text`, leaving out a run at its start or
// its end when asked (those join the gap beside them).
int64_t LongestRun(std::string_view text, bool withStart, bool withEnd) {
  int64_t longest = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != ' ') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && text[i] == ' ') ++i;
    if ((start == 0 && !withStart) || (i == text.size() && !withEnd)) continue;
    longest = std::max(longest, static_cast<int64_t>(i - start));
  }
  return longest;
}

int64_t TrailingSpaces(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return static_cast<int64_t>(last == std::string_view::npos ? text.size() : text.size() - last - 1);
}

}  // namespace

bool LongLineGap(std::string_view line, size_t& begin, size_t& end) {
  size_t longest = 0;
  for (size_t i = 0; i < line.size();) {
    if (line[i] != ' ') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i - start > longest) {
      longest = i - start;
      begin = start;
      end = i;
    }
  }
  return longest > 0;
}

void LongLineSong(std::string_view line, size_t gapEnd, size_t& songEnd) {
  songEnd = line.size();
  size_t tail = std::string_view::npos;
  for (size_t i = gapEnd; i < line.size();) {
    if (line[i] != ' ') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && line[i] == ' ') ++i;
    if (static_cast<int64_t>(i - start) >= kLongLineTail) tail = start;
  }
  if (tail == std::string_view::npos) return;
  const std::string_view after = line.substr(tail);
  if (CharCount(after.substr(after.find_first_not_of(' ') == std::string_view::npos ? after.size()
                                                                                   : after.find_first_not_of(' '))) <=
      kMaxTagCharacters)
    songEnd = tail;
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
