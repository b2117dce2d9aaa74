// CompareSides: "Compare lists" on two sides that may each hold several
// lists (compare/sidelists.h).
//
// The sides compare as their unions would (CompareLists), by the rule
// PairingFor gives: as sets when either side holds several lists or the
// compare is loose, else one for one. What is left comes back list by
// list, each entry still with its list. A loose compare
// also says which entries its loose pass paired, as positions in the sides
// given (compare/loosepairs.h), so they can be shown side by side and
// checked; `withPairs` false spares finding them.
#pragma once

#include "compare/comparelists.h"
#include "compare/loosepairs.h"
#include "compare/sidelists.h"

namespace tunevault {

struct SideCompareResult {
  SideLists ownLeft;
  SideLists friendLeft;
  CompareResult counts;  // the unions' compare: what is left and how much paired
  PositionPairs loosePairs;
};

SideCompareResult CompareSides(const SideLists& own, const SideLists& friends, Matching matching,
                               bool withPairs = true);

}  // namespace tunevault
