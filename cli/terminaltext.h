// TerminalText: what a command writes to standard output when that is a
// terminal, where the names it holds must not drive the terminal.
//
// A name may hold any byte but '/' and NUL, an escape sequence among them,
// which a terminal would obey (move the cursor, retitle the window, rewrite
// what is shown), also through the C1 controls (0x9b, 0x9d as bytes, or
// U+009B, U+009D in UTF-8). On a terminal the output's control characters
// are written out as messages write them (base/shownmessage.h: "\x1b",
// "\t", "\r", "\x9d", "\xc2\x9b", ...), except those of the output's own
// form: its line ends (LF, and CR right before LF) and, in tab-separated
// output, tabs, which there are only ever separators since names' tabs are
// written as "\t" already. Files and pipes get the bytes exactly as they
// are.
#pragma once

#include <string>
#include <string_view>

namespace tunevault::cli {

std::string TerminalText(std::string_view bytes, bool tabSeparated);

}  // namespace tunevault::cli
