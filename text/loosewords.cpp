#include "text/loosewords.h"

#include <algorithm>
#include <array>

#include "text/loosefold.h"

namespace tunevault::loose {

namespace {

bool Opens(char c) { return c == '(' || c == '[' || c == '{'; }
bool Closes(char c) { return c == ')' || c == ']' || c == '}'; }

// Whether a word may be "feat", "ft" or "featuring", by its first letter
// and its length; the caller reads the word itself.
bool MayBeCredit(std::string_view folded, const Word& w) {
  const uint32_t length = w.end - w.begin;
  return folded[w.begin] == 'f' && !w.isAnd && (length == 2 || length == 4 || length == 9);
}

// Whether `marks` is `mark` with one or more spaces after it and, when
// `spaceBefore`, one or more before it.
bool IsSpaced(std::string_view marks, char mark, bool spaceBefore) {
  const size_t at = marks.find_first_not_of(' ');
  return at != std::string_view::npos && (at > 0) == spaceBefore && marks[at] == mark && at + 1 < marks.size() &&
         OnlySpaces(marks.substr(at + 1));
}

}  // namespace

void CutWords(std::string_view folded, std::vector<Word>& words) {
  words.clear();
  const auto n = static_cast<uint32_t>(folded.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(folded.data());
  for (uint32_t i = 0; i < n;) {
    const unsigned char b = bytes[i];
    if (kWordByte[b]) {
      const uint32_t begin = i;
      while (i < n && kWordByte[bytes[i]]) ++i;
      words.push_back({begin, i});
    } else {
      if (b == '&' || b == '+') words.push_back({i, i + 1, true});
      ++i;
    }
  }
  for (size_t w = 0; w + 1 < words.size(); ++w) {
    const Word& a = words[w];
    const Word& b = words[w + 1];
    const char mark = b.begin == a.end + 1 ? folded[a.end] : ' ';
    words[w].joined = !a.isAnd && !b.isAnd && (mark == '\'' || mark == '.' || mark == '/' || mark == '-');
  }
}

bool IsAudioExtension(std::string_view word) {
  static constexpr std::string_view kExtensions[] = {"flac", "m4a", "aac", "ogg", "oga", "opus", "wma",
                                                     "wv",   "ape", "mpc", "aif", "aiff", "wav"};
  return std::find(std::begin(kExtensions), std::end(kExtensions), word) != std::end(kExtensions);
}

namespace {

// The brackets open after the marks before word w, `depth` being those open
// before them; a bracket that closes none open counts for nothing.
int DepthAfterMarks(std::string_view folded, const std::vector<Word>& words, size_t w, int depth) {
  for (const char c : MarksBetween(folded, words, w)) {
    if (Opens(c)) ++depth;
    if (Closes(c) && depth > 0) --depth;
  }
  return depth;
}

bool IsCredit(std::string_view folded, const std::vector<Word>& words, size_t w) {
  return IsWord(folded, words, w, "feat") || IsWord(folded, words, w, "ft") || IsWord(folded, words, w, "featuring");
}

// Where the name after the credit at word w ends (the first word past it),
// `depth` brackets being open at w: at the bracket that closes the one
// holding the credit or, outside brackets, at the next bracket opened, or
// at the end of the text. `nameDepth` gets the brackets open at the name's
// last word.
size_t CreditedNameEnd(std::string_view folded, const std::vector<Word>& words, size_t w, int depth,
                       int& nameDepth) {
  nameDepth = depth;
  size_t end = w + 1;
  for (; end < words.size(); ++end) {
    int next = nameDepth;
    bool over = false;
    for (const char c : MarksBetween(folded, words, end)) {
      if (Opens(c)) {
        over = over || depth == 0;
        ++next;
      }
      if (Closes(c) && next > 0) {
        --next;
        over = over || next < depth;
      }
    }
    if (over) break;
    nameDepth = next;
  }
  return end;
}

}  // namespace

// Each credit after a kept word goes with its name (CreditedNameEnd); a
// credit with no name after it is a word like another.
void DropFeatured(std::string_view folded, std::vector<Word>& words) {
  if (std::none_of(words.begin() + (words.empty() ? 0 : 1), words.end(),
                   [folded](const Word& w) { return MayBeCredit(folded, w); }))
    return;
  int depth = 0;  // brackets open at word w
  bool keptBefore = false;
  for (size_t w = 0; w < words.size(); ++w) {
    depth = DepthAfterMarks(folded, words, w, depth);
    const bool credit = keptBefore && !words[w].dropped && IsCredit(folded, words, w);
    keptBefore = keptBefore || !words[w].dropped;
    if (!credit) continue;
    int nameDepth = depth;
    const size_t end = CreditedNameEnd(folded, words, w, depth, nameDepth);
    if (end == w + 1) continue;
    for (size_t d = w; d < end; ++d) words[d].dropped = true;
    depth = nameDepth;
    w = end - 1;
  }
}

// Drops a track number at the start of a text: one to three digits, the
// marks after them one of " - ", ". ", ".", "_" or ") ", and another word
// after them. A dot without a space must not stand before a digit ("2.5").
void DropTrackNumber(std::string_view folded, std::vector<Word>& words) {
  const size_t w = FirstKept(words);
  if (w + 1 >= words.size() || words[w + 1].dropped || words[w].isAnd || words[w + 1].isAnd) return;
  const std::string_view number = TextOf(folded, words[w]);
  if (!AllDigits(number) || number.size() > 3 || !OnlySpaces(MarksBetween(folded, words, w))) return;
  const std::string_view marks = MarksBetween(folded, words, w + 1);
  const bool track = marks == "." ? !AllDigits(TextOf(folded, words[w + 1]).substr(0, 1))
                                  : marks == "_" || IsSpaced(marks, '.', false) || IsSpaced(marks, ')', false) ||
                                        IsSpaced(marks, '-', true);
  if (track) words[w].dropped = true;
}

}  // namespace tunevault::loose
