// CompareSummary: the counts of a compare in words, as the compare window
// shows them after "Compare lists" and tunevault-cli compare reports them:
// "own: K left, friend: M left, P paired (L loosely)".
#pragma once

#include <string>

#include "compare/comparelists.h"

namespace tunevault {

std::string CompareSummary(const CompareResult& result);

}  // namespace tunevault
