// The location tag: the short text, such as the name of the disk that holds
// the songs, that Save List writes after every song of a list.
//
// A tag is at most kMaxTagCharacters characters long, a character counted as
// base/utf8chars.h counts it: the Extra options window's text box takes no
// more, `tunevault-cli scan --tag` refuses a longer one, and the readers of a
// list look for no longer tag at the end of its lines.
#pragma once

namespace tunevault {

inline constexpr int kMaxTagCharacters = 10;

}  // namespace tunevault
