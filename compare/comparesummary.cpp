/*
 * Puts the counts of a compare, and of lines skipped, into words, keeping no state between calls.
 */
#include "compare/comparesummary.h"

namespace tunevault {

std::string CompareSummary(const CompareResult& result) {
  const auto n = [](size_t count) { return std::to_string(count); };
  // Both pairs of counts must agree for the short form: 3 and 3 paired, but 1 and 2 of them
  // loosely, still takes the long form, as one figure could not serve both sides.
  if (result.ownPaired == result.friendPaired && result.ownLoosely == result.friendLoosely)
    return "own: " + n(result.ownLeft.size()) + " left, friend: " + n(result.friendLeft.size()) + " left, " +
           n(result.ownPaired) + " paired (" + n(result.ownLoosely) + " loosely)";
  return "own: " + n(result.ownLeft.size()) + " left, " + n(result.ownPaired) + " on both (" + n(result.ownLoosely) +
         " loosely); friend: " + n(result.friendLeft.size()) + " left, " + n(result.friendPaired) + " on both (" +
         n(result.friendLoosely) + " loosely)";
}

std::string SkippedLinesNote(size_t skipped, std::string_view file) {
  if (skipped == 0) return {};
  std::string note = std::to_string(skipped);
  note.append(skipped == 1 ? " line skipped in " : " lines skipped in ").append(file);
  return note;
}

}  // namespace tunevault
