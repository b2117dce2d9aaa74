// CompareSides: "Compare lists" on two sides that may each hold several
// lists (compare/catalogue.h).
//
// The sides compare as their unions would (CompareLists), and what is left
// comes back list by list, each entry still with its list. A loose compare
// also says which entries its loose pass paired, as positions in the sides
// given, in the order of the own entries, so they can be shown side by
// side and checked.
#pragma once

#include "compare/catalogue.h"
#include "compare/comparelists.h"
#include "compare/loosepairlist.h"

namespace tunevault {

struct SideCompareResult {
  Catalogue ownLeft;
  Catalogue friendLeft;
  CompareResult counts;  // the unions' compare: what is left and how much paired
  PositionPairs loosePairs;
};

SideCompareResult CompareSides(const Catalogue& own, const Catalogue& friends, Matching matching);

}  // namespace tunevault
