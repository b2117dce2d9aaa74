// ShownMessage: a message as it is put before the user, in the window's
// message box and on standard error.
//
// Messages quote what they could not use: the last line of a file that is
// no list, a file or folder name. Such a text may hold control characters
// (a NUL would end the message early, an escape sequence would drive the
// terminal) and may be megabytes long. The message shown has every control
// character written out, byte by byte ("\n", "\r", "\t", others as
// "\x1b"), and when it would take more than about 200 characters it shows
// its first and last 100 with "…" between them. The control characters are
// the bytes below 0x20 and 0x7f, the C1 controls a terminal in an 8-bit
// locale obeys (bytes 0x80 to 0x9f that are no part of a UTF-8 character),
// and the same in UTF-8 (U+0080 to U+009F, shown as "\xc2\x9b").
// Characters are counted as in base/utf8chars.h, an escape by the
// characters it shows; a character or an escape is never split. Other
// bytes pass unchanged, so a message without control characters that fits
// is the message itself.
#pragma once

#include <string>
#include <string_view>

namespace tunevault {

std::string ShownMessage(std::string_view message);

// Appends `text` with every control character written out as ShownMessage
// writes it, and nothing cut.
void AppendShownBytes(std::string& out, std::string_view text);

// The bytes of the control character at text[pos] (pos < size), or 0 when
// the character there is none.
size_t ControlBytesAt(std::string_view text, size_t pos);

}  // namespace tunevault
