// LooseKey: what an entry's artist and song say when spelling is set aside,
// so that "Björk - Jóga" and "BJORK - Joga" pair in a loose compare.
//
// Each of the two texts is first folded (LooseFold folds one text alike):
//  1. bytes that are not valid UTF-8 are read as Windows-1252, which old
//     lists are often saved in, the rest as UTF-8;
//  2. compatibility decomposition and full case folding (ﬁ = fi, ß = ss,
//     BJÖRK = björk), then the combining marks on cased letters are dropped
//     (björk = bjork): those are the letters of Latin, Greek and Cyrillic, in
//     whose spelling an accent is often left out. Marks on the letters of
//     other scripts stay, since there they make another letter (ピ is not ヒ,
//     が is not か);
//  3. Latin letters that do not decompose are spelled as ICU's Latin-ASCII
//     transliteration spells them (æ = ae, ø = o, ł = l, đ = ð = d, þ = th,
//     ı = i). The table is asked of ICU once, the first time such a letter
//     is met, so texts without one never pay for it;
//  4. the words are the runs of letters and digits (and the marks that
//     stay); "&" and "+" are the word "and". A single apostrophe (straight
//     or curly), dot, slash or hyphen between two letters or digits joins
//     them into one word (Can't, P.I.L., AC/DC, Run-DMC), and the spaces
//     between words do not count either, so "AC/DC" = "ACDC" = "AC DC".
//     Only between two numbers does a space count: "Track 1 1" is not
//     "Track 11".
// Texts of ASCII alone skip the Unicode steps, which give them nothing.
//
// Then the words of the entry are set aside as collections respell them:
//  - a last word "mp3" of an entry without a song (a file name without
//    " - ", whose artist keeps the extension) is dropped, and so is a last
//    word after a dot that is another audio file's extension (flac, m4a,
//    aac, ogg, oga, opus, wma, wv, ape, mpc, aif, aiff, wav), as long as a
//    word is left; "Song.flac" = "Song.mp3";
//  - a featured artist: the word "feat", "ft" or "featuring" after another
//    word of the same text, and what follows it up to the end of the text,
//    of the bracket that holds it, or up to the next opening bracket, so
//    that "A feat. B - Song" = "A - Song (feat. B)" = "A - Song" while
//    "Song ft. B (Live)" keeps "(Live)";
//  - a track number: one to three digits at the start of the artist or the
//    song followed by " - ", ". ", ".", "_" or ") " and another word
//    ("01 - Intro", "02. Song"), and an artist that is nothing but such a
//    number written with a leading zero ("01" of the file "01 - Intro.mp3");
//    an artist that is nothing but a number of one to three digits, of any
//    width, before a song that is another "Artist - Song" (the file
//    "10 - Madonna - Hung Up.mp3") is that entry, split again at the song's
//    first " - " (before any other rule, and again while the artist is such
//    a number); "4 Minutes", "1979" and "2 Become 1" keep theirs, and so
//    does a band named "311" or "112" ("311 - Amber"), whose songs would
//    otherwise pair with each other's;
//  - a first word "the" of the artist (as long as the entry has another
//    word) and of the song (as long as the song has another word), and a
//    last ", The" of the artist: "Beatles, The" = "The Beatles" = "Beatles";
//  - an artist or song that holds no letter or digit but more than white
//    space (the band "!!!") is one word of its own, its text as it stands
//    without surrounding white space, so "!!!" and "???" stay apart.
//
// Two keys are equal exactly when the entries pair loosely; an empty key
// (nothing but white space) pairs with nothing. The key is a byte string to
// compare and hash, not to show. Pure functions, safe to call from several
// threads at once.
#pragma once

#include <string>
#include <string_view>

namespace tunevault {

std::string LooseKey(std::string_view artist, std::string_view song);
// Appends the key to `key`, which spares a caller that makes many keys an
// allocation each.
void AppendLooseKey(std::string_view artist, std::string_view song, std::string& key);

// Asks ICU for its spelling of Latin letters (step 3) now rather than when
// the first key needs it. It costs some tens of milliseconds, once a run, so
// a caller about to make many keys may have it done on a thread of its own
// while it reads the lists.
void PrepareLooseKeys();

// The key made without the shortcut for ASCII texts, which must give the
// same key; for tests.
std::string LooseKeyThroughUnicode(std::string_view artist, std::string_view song);

// One artist or song text folded as the key folds its characters (steps 1
// to 3: case, accents, letters beyond ASCII), cut into its words at every
// other character, the words in order, each separated by one space; "&" and
// "+" are the word "and". Neither the rules that look at the whole entry nor
// the joining of words apply, which suits a filter: a text holds another,
// folded, when a loose reader would say it does ("Björk" holds "BJO",
// "AC/DC" holds "ac dc", "Sørensen" holds "sore"). A text without a letter
// or digit but more than white space folds to itself as it stands, behind a
// byte that no UTF-8 holds, so that "!!!" holds "!!". Texts of ASCII bytes
// alone take a quick road with the same outcome.
std::string LooseFold(std::string_view text);

}  // namespace tunevault
