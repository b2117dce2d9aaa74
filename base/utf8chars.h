// Counting characters in byte strings that are usually, but not always,
// UTF-8.
//
// A character is either one complete, well-formed UTF-8 sequence (no
// overlong forms, no surrogates, nothing above U+10FFFF) or a single byte
// that does not begin one. So plain ASCII and any single-byte text count
// one character per byte, and every byte string splits into characters in
// exactly one way. A character never spans an ASCII byte, so the characters
// of a text are the same whether it stands alone or is followed by spaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tunevault {

// Length in bytes of the character that starts at text[pos] (pos < size).
size_t CharBytesAt(std::string_view text, size_t pos);

// Number of characters in the text.
int64_t CharCount(std::string_view text);

// Byte offset just past the first `chars` characters, or text.size() when the
// text is shorter. A count of 0 or less gives 0.
size_t SkipChars(std::string_view text, int64_t chars);

// Byte offset where the character that ends at `end` (0 < end <= size)
// starts, so that stepping back from the end meets the same characters as
// reading forward from the start.
size_t PrevCharStart(std::string_view text, size_t end);

}  // namespace tunevault
