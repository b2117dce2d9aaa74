/*
 * Turns typed text into search words and tests them against an artist and song already folded by
 * LooseLetters. The constructor cuts, folds, sorts and prunes the words once, and the const
 * methods then only look for substrings. With no words left, every song matches.
 */
#include "text/loosefind.h"

#include <algorithm>

#include "text/loosekey.h"

namespace tunevault {
namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsAsciiWordByte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Whether LooseLetters gave a text's letters, not the text as it stands.
bool HasLetters(std::string_view letters) { return !letters.empty() && letters.front() != '\xFF'; }

}  // namespace

std::string LooseLetters(std::string_view text) {
  std::string letters = LooseFold(text);
  letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
  return letters;
}

LooseQuery::LooseQuery(std::string_view text) {
  std::vector<std::string> letterless;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !IsWhiteSpace(text[end])) ++end;
    if (end == i) break;
    std::string word = LooseLetters(text.substr(i, end - i));
    // Moved on before the skip below, which would otherwise cut the same word for ever.
    i = end;
    // A lone no-break space is cut as a word but folds to nothing.
    if (word.empty()) continue;
    (HasLetters(word) ? words_ : letterless).push_back(std::move(word));
  }
  if (words_.empty()) words_ = std::move(letterless);
  // Longest first: the longest word is the likeliest to leave songs out,
  // and a word that another holds adds nothing.
  std::stable_sort(words_.begin(), words_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::vector<std::string> kept;
  for (std::string& word : words_) {
    // Longer words are already kept, so one pass is enough: "love lovely" keeps "lovely" alone.
    if (std::none_of(kept.begin(), kept.end(),
                     [&word](const std::string& longer) { return longer.find(word) != std::string::npos; }))
      kept.push_back(std::move(word));
  }
  words_ = std::move(kept);
}

// Each text is searched by itself, so no word matches across the artist's end and the song's
// start.
bool LooseQuery::Matches(std::string_view artist, std::string_view song) const {
  return std::all_of(words_.begin(), words_.end(), [&](const std::string& word) {
    return artist.find(word) != std::string_view::npos || song.find(word) != std::string_view::npos;
  });
}

// True from "bea" to "beat help", as "beat" holds "bea"; false from "beat" back to "bea".
bool LooseQuery::Narrows(const LooseQuery& before) const {
  return std::all_of(before.words_.begin(), before.words_.end(), [this](const std::string& old) {
    return std::any_of(words_.begin(), words_.end(),
                       [&old](const std::string& word) { return word.find(old) != std::string::npos; });
  });
}

// A word kept as it stands starts with 0xFF, so "!!" gives false.
bool LooseQuery::Ascii() const {
  return std::all_of(words_.begin(), words_.end(), [](const std::string& word) {
    return std::all_of(word.begin(), word.end(), IsAsciiWordByte);
  });
}

}  // namespace tunevault
