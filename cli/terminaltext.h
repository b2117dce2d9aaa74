// TerminalText: what a command writes to standard output when that is a
// terminal, where the names it holds must not drive the terminal.
//
// A name may hold any byte but '/' and NUL, an escape sequence among them,
// which a terminal would obey (move the cursor, retitle the window, rewrite
// what is shown). On a terminal the output's control bytes are written out
// as messages write them (base/shownmessage.h: "\x1b", "\t", "\r", ...),
// except those of the output's own form: its line ends (LF, and CR right
// before LF) and, in tab-separated output, tabs, which there are only ever
// separators since names' tabs are written as "\t" already. Files and pipes
// get the bytes exactly as they are.
#pragma once

#include <string>
#include <string_view>

namespace tunevault::cli {

std::string TerminalText(std::string_view bytes, bool tabSeparated);

}  // namespace tunevault::cli
