/*
 * Puts the counts of a finished compare, and of skipped lines, into words.
 */
#include "compare/comparesummary.h"

namespace tunevault {

std::string CompareSummary(const CompareResult& result) {
  // The loose pairs are part of the paired count: 5 paired (2 loosely) means 3 exact ones.
  return "own: " + std::to_string(result.ownLeft.size()) + " left, friend: " +
         std::to_string(result.friendLeft.size()) + " left, " + std::to_string(result.paired) + " paired (" +
         std::to_string(result.looselyPaired) + " loosely)";
}

std::string SkippedLinesNote(size_t skipped, std::string_view file) {
  if (skipped == 0) return {};
  std::string note = std::to_string(skipped);
  note.append(skipped == 1 ? " line skipped in " : " lines skipped in ").append(file);
  return note;
}

}  // namespace tunevault
