// CompareSummary: the counts of a compare in words, as the compare window
// shows them after "Compare lists" and tunevault-cli compare reports them.
// When both sides lost as many entries (always so one for one, where each
// pair takes one entry from each side): "own: K left, friend: M left,
// P paired (L loosely)", L of the P entries each side lost held by the
// other only in another spelling. Otherwise (as sets, where a side may lose
// more entries than the other): "own: K left, A on both (L loosely);
// friend: M left, B on both (N loosely)", A and B the entries each side
// lost because the other holds them. Each side's entries are its left and
// its paired (or on both).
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
