// Finding songs as a loose compare pairs them: the text a user types to find
// a song, as words, and the artist and song it is looked for in, as their
// letters and digits.
//
// LooseLetters: a text folded as the loose key folds it (LooseFold:
// case, accents, letters beyond ASCII), its letters and digits run
// together: the marks inside words and the spaces between words do not
// count, so "AC/DC", "AC DC" and "ACDC" all give "acdc", "Björk" gives
// "bjork". "&" and "+" give "and". A text without a letter or digit but
// more than white space gives itself as it stands, spaces left out, behind
// a byte no UTF-8 holds, so that "!!!" is found by "!!" and by nothing
// with a letter.
//
// LooseQuery: the typed text's words, cut at white space, each as its
// LooseLetters. A song is found when every word occurs in its artist's
// letters or in its song's letters, in any order: "ac dc", "acdc" and
// "AC/DC" find each other, "bjork joga" finds "Björk - Jóga", "beatles
// help" finds "The Beatles - Help!". Words without a letter or digit (a
// "-" typed between artist and song) are passed over, unless the text has
// no other words. A text of nothing but white space finds every song.
//
// Pure functions and a value type, safe to use from several threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tunevault {

std::string LooseLetters(std::string_view text);

class LooseQuery {
 public:
  LooseQuery() = default;
  explicit LooseQuery(std::string_view text);

  // Whether the query finds every song.
  bool Empty() const { return words_.empty(); }
  // The words, longest first.
  const std::vector<std::string>& Words() const { return words_; }
  // Whether every word occurs in `artist` or `song`, both LooseLetters.
  bool Matches(std::string_view artist, std::string_view song) const;
  // Whether every song this query finds is found by `before` too, so that a
  // find typed on looks only among what `before` found.
  bool Narrows(const LooseQuery& before) const;
  // Whether every word is ASCII.
  bool Ascii() const;

  bool operator==(const LooseQuery& other) const = default;

 private:
  std::vector<std::string> words_;
};

}  // namespace tunevault
