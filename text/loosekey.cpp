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

// One pass of AppendAsciiKey over a text: the key's bytes go to `out`,
// which has room for three times the text's bytes and one more ("&" gives
// "and", a number a space before it).
class AsciiKeyPass {
 public:
  AsciiKeyPass(char* out, bool lastEndsInDigit) : out_(out), endsInDigit_(lastEndsInDigit) {}

  // The word of letters and digits at `p` (moved past it), in lower case,
  // after a space where a number follows a number it is not joined to;
  // false where it may be a rule's: a first word "the" or a track number,
  // a later one a featured artist's mark.
  bool Word(const char*& p, const char* end) {
    const bool joined = afterWord_ && marks_ == 1 &&
                        (lastMark_ == '\'' || lastMark_ == '.' || lastMark_ == '/' || lastMark_ == '-');
    if (endsInDigit_ && !joined && IsDigit(*p)) out_[at_++] = ' ';
    wordStart_ = at_;
    while (p < end && kAsciiLetterOrDigit[static_cast<unsigned char>(*p)])
      out_[at_++] = kAsciiFolded[static_cast<unsigned char>(*p++)];
    const std::string_view word(out_ + wordStart_, at_ - wordStart_);
    ++words_;
    if (words_ == 1 && (word == "the" || (word.size() <= 3 && AllDigits(word)))) return false;
    if (tokens_ > 0 && word.front() == 'f' && (word.size() == 2 || word.size() == 4 || word.size() == 9)) return false;
    ++tokens_;
    endsInDigit_ = IsDigit(word.back());
    afterWord_ = true;
    marks_ = 0;
    return true;
  }

  // A byte between words: "&" and "+" as "and", a token of their own; any
  // other a mark; false for a byte beyond ASCII.
  bool Between(char byte) {
    const char c = kAsciiKeyBytes[static_cast<unsigned char>(byte)];
    if (c == 0) return false;
    if (c == '&' || c == '+') {
      ++tokens_;
      out_[at_++] = 'a';
      out_[at_++] = 'n';
      out_[at_++] = 'd';
      endsInDigit_ = afterWord_ = false;
      marks_ = 0;
    } else {
      ++marks_;
      lastMark_ = c;
    }
    return true;
  }

  // Whether the text made a key: one with a word, and for an artist, one
  // whose last word is not "the".
  bool Made(bool artist) const {
    return words_ > 0 && !(artist && afterWord_ && std::string_view(out_ + wordStart_, at_ - wordStart_) == "the");
  }

  size_t size() const { return at_; }
  bool EndsInDigit() const { return endsInDigit_; }

 private:
  char* out_;
  size_t at_ = 0;
  size_t words_ = 0;   // of letters and digits
  size_t tokens_ = 0;  // words before this one, "&" and "+" counted
  size_t wordStart_ = 0;
  bool afterWord_ = false;  // the last token was a word, not "&" or "+"
  size_t marks_ = 0;        // marks since it
  char lastMark_ = ' ';
  bool endsInDigit_;
};

// The key of one short text of ASCII alone, appended in one pass, for the
// texts that no rule of entries can touch: false, with `key` as it was, for
// a long text or one beyond ASCII, one without a word, one whose first word
// may be "the" or a track number, one holding a word that may be a featured
// artist, or an artist whose last word may be ", The". Words are written as
// Emit writes them.
bool AppendAsciiKey(std::string_view text, bool artist, std::string& key, bool& lastEndsInDigit) {
  constexpr size_t kLongest = 256;
  if (text.size() > kLongest) return false;
  char out[3 * kLongest + 1];
  AsciiKeyPass pass(out, lastEndsInDigit);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const bool going = kAsciiLetterOrDigit[static_cast<unsigned char>(*p)] ? pass.Word(p, end) : pass.Between(*p++);
    if (!going) return false;
  }
  if (!pass.Made(artist)) return false;
  key.append(out, pass.size());
  lastEndsInDigit = pass.EndsInDigit();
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

// The extension of a file name without " - ", which stands whole as the
// artist: a last word "mp3", or an audio extension after a '.'.
void DropExtension(Field& artist) {
  std::vector<Word>& a = artist.words;
  if (a.size() <= 1) return;
  const std::string_view last = TextOf(artist.folded, a.back());
  const std::string_view before = MarksBetween(artist.folded, a, a.size() - 1);
  if (last == "mp3" || (!before.empty() && before.front() == '.' && IsAudioExtension(last))) a.back().dropped = true;
}

// An artist that is nothing but a number with a leading zero is the track
// number of a file name "01 - Intro.mp3", where the song has a word.
void DropArtistTrackNumber(Field& artist, size_t songWords) {
  std::vector<Word>& a = artist.words;
  if (KeptWords(a) != 1 || songWords == 0) return;
  const size_t w = FirstKept(a);
  const std::string_view number = TextOf(artist.folded, a[w]);
  if (AllDigits(number) && number.size() >= 2 && number.size() <= 3 && number.front() == '0' &&
      OnlySpaces(MarksBetween(artist.folded, a, w)) && OnlySpaces(MarksBetween(artist.folded, a, w + 1)))
    a[w].dropped = true;
}

// "Beatles, The": a last "the" after nothing but commas and spaces, one
// comma at least.
void DropTrailingThe(Field& artist) {
  std::vector<Word>& a = artist.words;
  const size_t w = LastKept(a);
  if (w >= a.size() || KeptWords(a) <= 1 || !IsWord(artist.folded, a, w, "the")) return;
  const std::string_view marks = MarksBetween(artist.folded, a, w);
  if (marks.find(',') != std::string_view::npos &&
      std::all_of(marks.begin(), marks.end(), [](char c) { return c == ',' || c == ' '; }))
    a[w].dropped = true;
}

// A leading "The" of the artist, where the entry keeps another word, and
// of the song, where the song does.
void DropLeadingThe(Field& artist, Field& song, size_t songWords) {
  std::vector<Word>& a = artist.words;
  std::vector<Word>& b = song.words;
  if (const size_t w = FirstKept(a);
      w < a.size() && IsWord(artist.folded, a, w, "the") && KeptWords(a) + songWords > 1)
    a[w].dropped = true;
  if (const size_t w = FirstKept(b); w < b.size() && IsWord(song.folded, b, w, "the") && KeptWords(b) > 1)
    b[w].dropped = true;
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
  if (!song.anyWord && song.asItStands.empty()) DropExtension(artist);
  DropFeatured(artist.folded, artist.words);
  DropFeatured(song.folded, song.words);
  DropTrackNumber(artist.folded, artist.words);
  DropTrackNumber(song.folded, song.words);
  const size_t songWords = KeptWords(song.words) + (song.asItStands.empty() ? 0 : 1);
  DropArtistTrackNumber(artist, songWords);
  DropTrailingThe(artist);
  DropLeadingThe(artist, song, songWords);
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
