#include "compare/comparesummary.h"

namespace tunevault {

std::string CompareSummary(const CompareResult& result) {
  return "own: " + std::to_string(result.ownLeft.size()) + " left, friend: " +
         std::to_string(result.friendLeft.size()) + " left, " + std::to_string(result.paired) + " paired (" +
         std::to_string(result.looselyPaired) + " loosely)";
}

}  // namespace tunevault
