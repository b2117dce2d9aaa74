// Text decoding: a list's bytes as the reader cuts them, and names whose
// bytes are not UTF-8 as the windows show them.
//
// DecodeListText. Editors and other programs save text with a byte-order
// mark, or as UTF-16 (what Windows Notepad calls "Unicode"). A UTF-8
// byte-order mark at the start is skipped; text that starts with a UTF-16
// byte-order mark, little or big endian, is converted to UTF-8, unless
// `readsAsItStands` says its bytes make a list already: a list of
// single-byte names may begin with an artist whose first two letters are
// the mark's bytes ("\xFF\xFE" is "ÿþ" in Latin-1). Any other text is taken
// as it stands: it may be in any single-byte code page, or not text at all.
//
// Damaged UTF-16 never stops the conversion: a unit that is no character (a
// lone surrogate, a pair cut off at the end, an odd last byte) becomes
// U+FFFD and the rest converts as it stands. The one exception is an odd
// last byte that follows the text's last line end: it holds nothing of a
// line (a program that appended a single-byte line break, a copy cut one
// byte short), and a U+FFFD there would make a line of its own after a
// list's width line, so it is dropped.
//
// A byte lost from the middle of UTF-16 (or one added) puts every unit after
// it out of step, which would read the rest of the list as one line of
// stray characters. The next line end shows it: from there the text is
// read in step again, the damaged line losing the character the damage hit,
// marked by U+FFFD, and every line after it reads as it was written.
//
// Utf8OrWindows1252. Old lists are often saved in Windows-1252; a name
// whose bytes are not UTF-8 then shows as "BEYONC\xC9". Every well-formed
// UTF-8 sequence (base/utf8chars.h) stays as it is and every other byte is
// read as Windows-1252, the five bytes that code page leaves undefined as
// the control characters of the same number, as web browsers read them.
// The result is valid UTF-8, for display only: what is saved stays the
// bytes as they were read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/bytebuffer.h"

namespace tunevault {

// The text to read: a part of `bytes`, or the converted text, which is then
// kept in `converted`. Throws std::bad_alloc when memory runs out.
std::string_view DecodeListText(std::string_view bytes, ByteBuffer& converted,
                                const std::function<bool(std::string_view)>& readsAsItStands);

// The Unicode character Windows-1252 makes of a byte of 0x80 or above.
char32_t Windows1252Char(unsigned char byte);

// The text as valid UTF-8, bytes that are not UTF-8 read as Windows-1252;
// a text that is valid UTF-8 already comes back unchanged.
std::string Utf8OrWindows1252(std::string_view bytes);
// Whether every byte of the text belongs to a well-formed UTF-8 sequence.
bool IsUtf8(std::string_view bytes);

}  // namespace tunevault
