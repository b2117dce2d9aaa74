// CompareSummary: the counts of a compare in words, as the compare window
// shows them after "Compare lists" and tunevault-cli compare reports them:
// "own: K left, friend: M left, P paired (L loosely)".
//
// SkippedLinesNote: what the compare window's counts line and
// tunevault-cli say of the lines a plain list held that were no songs:
// "K lines skipped in FILE" ("1 line skipped in FILE"), FILE being the
// name given; the empty text when none were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "compare/comparelists.h"

namespace tunevault {

std::string CompareSummary(const CompareResult& result);
std::string SkippedLinesNote(size_t skipped, std::string_view file);

}  // namespace tunevault
