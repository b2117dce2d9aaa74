// FoldText: one artist or song text as a search for it sees it, with the
// differences that Loose match sets aside in spelling taken out: letter
// case, accents and punctuation.
//
// The folded text is the text's words, lower-case (full case folding, so
// "STRASSE" and "Straße" fold alike), with the accents of Latin, Greek and
// Cyrillic letters dropped, each run of anything that is neither letter,
// digit nor kept mark one space, and no space at either end: "Björk - Jóga!"
// folds to "bjork joga". Marks on the letters of other scripts stay, as in
// the loose key (compare/loosekey.h). Bytes that are not valid UTF-8 stay
// as they are. ASCII texts, most of any list, are folded without leaving
// the byte loop.
//
// FoldedContains says whether `folded` (a FoldText) holds `query` (a
// FoldText) anywhere. Pure functions, safe on several threads at once.
#pragma once

#include <string>
#include <string_view>

namespace tunevault {

std::string FoldText(std::string_view text);
// The same into `out`, whose memory is kept for the next text.
void FoldTextInto(std::string_view text, std::string& out);

inline bool FoldedContains(std::string_view folded, std::string_view query) {
  return folded.find(query) != std::string_view::npos;
}

}  // namespace tunevault
