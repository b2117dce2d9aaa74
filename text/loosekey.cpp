#include "text/loosekey.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "text/loosefold.h"
#include "text/loosewords.h"

namespace tunevault {
namespace {

using namespace loose;

// One text of an entry, folded and cut into words.
struct Field {
  std::string folded;
  std::vector<Word> words;
  bool anyWord = false;
  std::string_view asItStands;  // the text as it stands, when it has no word
};

void Emit(const Field& field, std::string& key, bool& lastEndsInDigit) {
  if (!field.anyWord) {
    if (!field.asItStands.empty()) {
      key += kAsItStands;
      key += field.asItStands;
      key += kAsItStands;
      lastEndsInDigit = false;
    }
    return;
  }
  bool joinedToLast = false;
  for (size_t w = 0; w < field.words.size(); ++w) {
    const Word& word = field.words[w];
    if (word.dropped) {
      joinedToLast = false;
      continue;
    }
    const std::string_view text = TextOf(field.folded, word);
    if (lastEndsInDigit && !joinedToLast && text.front() >= '0' && text.front() <= '9') key += ' ';
    key += text;
    lastEndsInDigit = text.back() >= '0' && text.back() <= '9';
    joinedToLast = word.joined;
  }
}

struct KeyScratch {
  Scratch unicode;
  Field artist;
  Field song;
  std::string artistStands;
  std::string songStands;
};

KeyScratch& ThreadScratch() {
  thread_local KeyScratch scratch;
  return scratch;
}

void Prepare(std::string_view text, bool throughUnicode, Scratch& scratch, Field& field, std::string& asItStands) {
  field.anyWord = Fold(text, throughUnicode, scratch, field.folded);
  CutWords(field.folded, field.words);
  field.asItStands = {};
  if (!field.anyWord) {
    AsUtf8(text, asItStands);
    field.asItStands = TrimWhiteSpace(asItStands);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes of a text that are ASCII letters and digits.
constexpr std::array<bool, 256> kAsciiLetterOrDigit = [] {
  std::array<bool, 256> word{};
  for (size_t c = 0; c < 128; ++c) word[c] = kWordByte[static_cast<unsigned char>(kAsciiFolded[c])];
  return word;
}();

// Bytes as AppendAsciiKey reads them: ASCII folded, 0 for a byte beyond it.
constexpr std::array<char, 256> kAsciiKeyBytes = [] {
  std::array<char, 256> bytes{};
  for (size_t b = 0; b < 128; ++b) bytes[b] = kAsciiFolded[b];
  return bytes;
}();

// The key of one short text of ASCII alone, appended in one pass, for the
// texts that no rule of entries can touch: false, with `key` as it was, for
// a long text or one beyond ASCII, one without a word, one whose first word
// may be "the" or a track number, one holding a word that may be a featured
// artist, or an artist whose last word may be ", The". Words are written as
// Emit writes them.
bool AppendAsciiKey(std::string_view text, bool artist, std::string& key, bool& lastEndsInDigit) {
  constexpr size_t kLongest = 256;
  if (text.size() > kLongest) return false;
  char out[3 * kLongest + 1];  // "&" gives "and", a number a space before it
  size_t at = 0;
  size_t words = 0;   // of letters and digits
  size_t tokens = 0;  // words before this one, "&" and "+" counted
  size_t wordStart = 0;
  bool afterWord = false;  // the last token was a word, not "&" or "+"
  size_t marks = 0;        // marks since it
  char lastMark = ' ';
  bool endsInDigit = lastEndsInDigit;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (kAsciiLetterOrDigit[static_cast<unsigned char>(*p)]) {
      // A word: its letters in lower case, then what may make it a rule's.
      const bool joined =
          afterWord && marks == 1 && (lastMark == '\'' || lastMark == '.' || lastMark == '/' || lastMark == '-');
      if (endsInDigit && !joined && IsDigit(*p)) out[at++] = ' ';
      wordStart = at;
      while (p < end && kAsciiLetterOrDigit[static_cast<unsigned char>(*p)])
        out[at++] = kAsciiFolded[static_cast<unsigned char>(*p++)];
      const std::string_view word(out + wordStart, at - wordStart);
      ++words;
      if (words == 1 && (word == "the" || (word.size() <= 3 && AllDigits(word)))) return false;
      if (tokens > 0 && word.front() == 'f' && (word.size() == 2 || word.size() == 4 || word.size() == 9)) return false;
      ++tokens;
      endsInDigit = IsDigit(word.back());
      afterWord = true;
      marks = 0;
      continue;
    }
    const char c = kAsciiKeyBytes[static_cast<unsigned char>(*p++)];
    if (c == 0) return false;
    if (c == '&' || c == '+') {
      ++tokens;
      out[at++] = 'a';
      out[at++] = 'n';
      out[at++] = 'd';
      endsInDigit = afterWord = false;
      marks = 0;
    } else {
      ++marks;
      lastMark = c;
    }
  }
  if (words == 0 || (artist && afterWord && std::string_view(out + wordStart, at - wordStart) == "the")) return false;
  key.append(out, at);
  lastEndsInDigit = endsInDigit;
  return true;
}

// Whether a text is nothing but a number of one to three digits, spaces
// around it aside.
bool IsShortNumber(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = text.find_last_not_of(' ');
  const std::string_view number = text.substr(first, last - first + 1);
  return number.size() <= 3 && AllDigits(number);
}

// An artist that is a track number before another "Artist - Song" (the file
// "10 - Madonna - Hung Up.mp3") stands for that entry: the song's text is
// split again at its first " - ", with something before it, for as long as
// the artist is such a number.
void SkipTrackNumbers(std::string_view& artist, std::string_view& song) {
  constexpr std::string_view kJoin = " - ";
  while (IsShortNumber(artist)) {
    const size_t at = song.find(kJoin);
    if (at == std::string_view::npos || song.substr(0, at).find_first_not_of(' ') == std::string_view::npos) return;
    artist = song.substr(0, at + 1);
    song = song.substr(at + 2);
  }
}

void MakeKey(std::string_view artistText, std::string_view songText, bool throughUnicode, std::string& key) {
  SkipTrackNumbers(artistText, songText);
  if (!throughUnicode) {
    const size_t mark = key.size();
    bool lastEndsInDigit = false;
    if (AppendAsciiKey(artistText, true, key, lastEndsInDigit) && AppendAsciiKey(songText, false, key, lastEndsInDigit))
      return;
    key.resize(mark);
  }
  KeyScratch& s = ThreadScratch();
  Prepare(artistText, throughUnicode, s.unicode, s.artist, s.artistStands);
  Prepare(songText, throughUnicode, s.unicode, s.song, s.songStands);
  Field& artist = s.artist;
  Field& song = s.song;
  std::vector<Word>& a = artist.words;
  std::vector<Word>& b = song.words;
  const bool songBlank = !song.anyWord && song.asItStands.empty();

  // The extension of a file name without " - ".
  if (songBlank && a.size() > 1) {
    const std::string_view last = TextOf(artist.folded, a.back());
    const std::string_view before = MarksBetween(artist.folded, a, a.size() - 1);
    if (last == "mp3" || (!before.empty() && before.front() == '.' && IsAudioExtension(last))) a.back().dropped = true;
  }

  DropFeatured(artist.folded, a);
  DropFeatured(song.folded, b);

  DropTrackNumber(artist.folded, a);
  DropTrackNumber(song.folded, b);
  // An artist that is nothing but a number with a leading zero is the track
  // number of a file name "01 - Intro.mp3".
  const size_t songWords = KeptWords(b) + (song.asItStands.empty() ? 0 : 1);
  if (KeptWords(a) == 1 && songWords > 0) {
    const size_t w = FirstKept(a);
    const std::string_view number = TextOf(artist.folded, a[w]);
    if (AllDigits(number) && number.size() >= 2 && number.size() <= 3 && number.front() == '0' &&
        OnlySpaces(MarksBetween(artist.folded, a, w)) && OnlySpaces(MarksBetween(artist.folded, a, w + 1)))
      a[w].dropped = true;
  }

  // "Beatles, The".
  if (const size_t w = LastKept(a); w < a.size() && KeptWords(a) > 1 && IsWord(artist.folded, a, w, "the")) {
    const std::string_view marks = MarksBetween(artist.folded, a, w);
    if (marks.find(',') != std::string_view::npos &&
        std::all_of(marks.begin(), marks.end(), [](char c) { return c == ',' || c == ' '; }))
      a[w].dropped = true;
  }
  // A leading "The".
  if (const size_t w = FirstKept(a);
      w < a.size() && IsWord(artist.folded, a, w, "the") && KeptWords(a) + songWords > 1)
    a[w].dropped = true;
  if (const size_t w = FirstKept(b); w < b.size() && IsWord(song.folded, b, w, "the") && KeptWords(b) > 1)
    b[w].dropped = true;

  bool lastEndsInDigit = false;
  Emit(artist, key, lastEndsInDigit);
  Emit(song, key, lastEndsInDigit);
}

}  // namespace

void AppendLooseKey(std::string_view artist, std::string_view song, std::string& key) {
  MakeKey(artist, song, false, key);
}

std::string LooseKey(std::string_view artist, std::string_view song) {
  std::string key;
  MakeKey(artist, song, false, key);
  return key;
}

std::string LooseKeyThroughUnicode(std::string_view artist, std::string_view song) {
  std::string key;
  MakeKey(artist, song, true, key);
  return key;
}

void PrepareLooseKeys() { PrepareLatinSpellings(); }

std::string LooseFold(std::string_view text) {
  KeyScratch& s = ThreadScratch();
  Field& field = s.artist;
  Prepare(text, false, s.unicode, field, s.artistStands);
  std::string fold;
  if (!field.anyWord) {
    if (!field.asItStands.empty()) {
      fold += kAsItStands;
      fold += field.asItStands;
    }
    return fold;
  }
  fold.reserve(field.folded.size());
  for (const Word& word : field.words) {
    if (!fold.empty()) fold += ' ';
    fold += TextOf(field.folded, word);
  }
  return fold;
}

}  // namespace tunevault
