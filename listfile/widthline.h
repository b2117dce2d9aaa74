// The width line: the last line of a song list, "**" and the number from
// which a reader finds the list's columns again.
#pragma once

#include <cstdint>
#include <string_view>

namespace tunevault {

// The number on the width line, from the text after its first two
// characters: leading spaces, then an optional sign and decimal digits or
// '$' and hexadecimal digits, nothing after, within the 32-bit range.
bool ParseWidth(std::string_view text, int32_t& value);

// Whether a line is meant as a width line: "**" and no more, or "**" and a
// text that does not end in "**" as the footer's other lines do.
bool IsWidthLine(std::string_view line);

}  // namespace tunevault
