// ShownMessage: a message as it is put before the user, in the window's
// message box and on standard error.
//
// Messages quote what they could not use: the last line of a file that is
// no list, a file or folder name. Such a text may hold control bytes (a NUL
// would end the message early, an escape sequence would drive the
// terminal) and may be megabytes long. The message shown has every control
// byte written out ("\n", "\r", "\t", others as "\x1b"), and when it would
// take more than about 200 characters it shows its first and last 100 with
// "…" between them. Characters are counted as in base/utf8chars.h, an
// escape by the characters it shows; a character or an escape is never
// split. Other bytes pass unchanged, so a message without control bytes that
// fits is the message itself.
#pragma once

#include <string>
#include <string_view>

namespace tunevault {

std::string ShownMessage(std::string_view message);

// Appends `text` with every control byte written out as ShownMessage writes
// it, and nothing cut.
void AppendShownBytes(std::string& out, std::string_view text);

}  // namespace tunevault
