// The words of a folded text (text/loosefold.h) and the rules that set
// some of them aside in the loose key: featured artists and leading track
// numbers. A word is a run of the folded text's word bytes, or an "&" or
// "+", which stands for "and"; a word joined to the next by one
// apostrophe, dot, slash or hyphen counts as one with it. A word set aside
// is marked dropped and stays in place, so the marks around it still read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tunevault::loose {

// A word of a folded text: where it stands, and how it stands with the
// words around it.
struct Word {
  uint32_t begin = 0;  // in the folded text
  uint32_t end = 0;
  bool isAnd = false;   // "&" or "+", which stands for "and"
  bool joined = false;  // joined to the next word by one mark
  bool dropped = false;
};

// Cuts a folded text into its words, in order.
void CutWords(std::string_view folded, std::vector<Word>& words);

// A word's text ("and" for "&" and "+").
inline std::string_view TextOf(std::string_view folded, const Word& w) {
  return w.isAnd ? std::string_view("and") : folded.substr(w.begin, w.end - w.begin);
}

// Where word w, a word of its own (not joined to either neighbour), is
// `text`.
inline bool IsWord(std::string_view folded, const std::vector<Word>& words, size_t w, std::string_view text) {
  return TextOf(folded, words[w]) == text && !words[w].joined && (w == 0 || !words[w - 1].joined);
}

// The marks between word w and the next (or the text's end).
inline std::string_view MarksBetween(std::string_view folded, const std::vector<Word>& words, size_t w) {
  const uint32_t from = w == 0 ? 0 : words[w - 1].end;
  const uint32_t to = w == words.size() ? static_cast<uint32_t>(folded.size()) : words[w].begin;
  return folded.substr(from, to - from);
}

// Whether a text is all digits; whether it holds only spaces.
inline bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
inline bool OnlySpaces(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Whether a word is an audio file's extension, as a name may end in one.
bool IsAudioExtension(std::string_view word);

// How many words are not dropped.
inline size_t KeptWords(const std::vector<Word>& words) {
  return static_cast<size_t>(std::count_if(words.begin(), words.end(), [](const Word& w) { return !w.dropped; }));
}

// The first word not dropped, or words.size().
inline size_t FirstKept(const std::vector<Word>& words) {
  size_t w = 0;
  while (w < words.size() && words[w].dropped) ++w;
  return w;
}

// The last word not dropped, or words.size().
inline size_t LastKept(const std::vector<Word>& words) {
  for (size_t w = words.size(); w > 0; --w)
    if (!words[w - 1].dropped) return w - 1;
  return words.size();
}

// Drops the featured artists of one text: "feat", "ft" or "featuring" after
// another word, with the name after it, up to the bracket that closes the
// one holding it or, outside brackets, up to the next bracket opened or the
// end of the text.
void DropFeatured(std::string_view folded, std::vector<Word>& words);

// Drops a track number at the start of a text: one to three digits, the
// marks after them one of " - ", ". ", ".", "_" or ") ", and another word
// after them. A dot without a space must not stand before a digit ("2.5").
void DropTrackNumber(std::string_view folded, std::vector<Word>& words);

}  // namespace tunevault::loose
