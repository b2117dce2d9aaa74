// LooseKey: what an entry's artist and song say when spelling is set aside,
// so that "Björk - Jóga" and "BJORK - Joga" pair in a loose compare.
//
// The key is made from the joined text (artist, " - ", song):
//  1. bytes that are not valid UTF-8 are read as Windows-1252, which old
//     lists are often saved in, the rest as UTF-8;
//  2. compatibility decomposition and full case folding (ﬁ = fi, ß = ss,
//     BJÖRK = björk), then the combining marks on cased letters are dropped
//     (björk = bjork): those are the letters of Latin, Greek and Cyrillic, in
//     whose spelling an accent is often left out. Marks on the letters of
//     other scripts stay, since there they make another letter (ピ is not ヒ,
//     が is not か);
//  3. "&" and "+" are the word "and";
//  4. every run of characters that are neither letters, digits nor the marks
//     that stay is one separator, so the key is the words in order;
//  5. a last word "mp3" of an entry without a song (a file name without
//     " - ", whose artist keeps the extension) is dropped, and so is a first
//     word "the", as long as a word is left;
//  6. an artist or song that holds no letter or digit but more than white
//     space (the band "!!!") is one word of its own, its text as it stands
//     without surrounding white space, so "!!!" and "???" stay apart.
//
// Two keys are equal exactly when the entries pair loosely; the key is a
// byte string to compare and hash, not to show. A pure function, safe to
// call from several threads at once.
#pragma once

#include <string>
#include <string_view>

namespace tunevault {

std::string LooseKey(std::string_view artist, std::string_view song);

// One artist or song text folded as the key folds it (steps 1 to 4 and 6):
// its words in order, each separated by one space, without the rules that
// look at the whole entry (step 5). A text holds another, folded, when a
// loose reader would say it does: "Björk" holds "BJO", "AC/DC" holds "ac dc".
// Texts of ASCII bytes alone take a quick road with the same outcome.
std::string LooseFold(std::string_view text);

}  // namespace tunevault
