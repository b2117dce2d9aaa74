#include "text/loosescreen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/quickletters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TUNEVAULT_WIDE_MARKS 1
#endif

namespace tunevault {
namespace {

// The most ASCII bytes the tables cannot tell that are marked; with more
// (a fold that changed), lines have their letters written out.
constexpr size_t kMostUntold = 2;
// The most words marked; a text of more has every line's letters written
// out.
constexpr size_t kMostWords = 8;
// The most characters of two bytes a line is looked at with; a line of
// more has its letters written out.
constexpr size_t kMostWide = 64;

bool IsLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Whether the tables give every ASCII letter and digit as itself (letters
// in lower case) and every other ASCII byte as no letter or as a byte they
// cannot tell: what the marks take.
bool AsciiAsExpected(const std::array<unsigned char, 128>& letters) {
  for (unsigned b = 0; b < 128; ++b) {
    const auto lower = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b | 0x20 : b);
    const bool word = IsLetter(lower) || IsDigit(lower);
    if (word ? letters[b] != lower : letters[b] != kNoLetter && letters[b] != kTablesCannotTell) return false;
  }
  return true;
}

// The bits of [begin, end) of bytes 64 k to 64 k + 63, where begin < end.
uint64_t RangeMask(size_t k, size_t begin, size_t end) {
  const size_t from = std::max(begin, 64 * k) - 64 * k, to = std::min(end, 64 * k + 64) - 64 * k;
  const uint64_t upTo = to == 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  return upTo & ~((uint64_t{1} << from) - 1);
}

// The bits set, counted without asking for an instruction the machine may
// lack.
size_t BitCount(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<size_t>((x * 0x0101010101010101ull) >> 56);
}

thread_local std::string lineLetters;
thread_local LooseScreen::Marks lineMarks;

// The steps of the two looks at a line below are folded into them, as a
// call each would cost the line screen a few per cent.

}  // namespace

bool LooseScreen::Marks::BeyondAscii(size_t begin, size_t end) const {
  if (begin >= end) return false;
  uint64_t seen = 0;
  for (size_t k = begin / 64; k <= (end - 1) / 64; ++k) seen |= Bits(kBeyondAscii, k) & RangeMask(k, begin, end);
  return seen != 0;
}

LooseScreen::LooseScreen(const LooseQuery& query) {
  const std::array<unsigned char, 128>* letters = QuickAsciiLetters();
  if (query.Empty() || !query.Ascii() || letters == nullptr) return;
  letters_ = *letters;
  words_ = query.Words();
  for (unsigned b = 0; b < 128; ++b)
    if (letters_[b] == kTablesCannotTell) untold_.push_back(static_cast<char>(b));
  passesAll_ = false;
#if defined(TUNEVAULT_WIDE_MARKS)
  wideMarks_ = __builtin_cpu_supports("avx2");
#endif
  quick_ = untold_.size() <= kMostUntold && words_.size() <= kMostWords && AsciiAsExpected(letters_);
  if (!quick_) return;
  // Each byte sixteen times, as the look through sixteen bytes at a time
  // takes it.
  const auto fill = [](char* lane, char byte) { std::fill(lane, lane + 16, byte); };
  for (size_t u = 0; u < 2; ++u)
    fill(untoldLanes_[u].bytes, untold_.empty() ? '\0' : untold_[std::min(u, untold_.size() - 1)]);
  for (const std::string& word : words_) {
    const char first = word[0], second = word.size() > 1 ? word[1] : word[0];
    WordLanes& lanes = lanes_.emplace_back();
    fill(lanes.first, first);
    fill(lanes.firstCase, IsLetter(static_cast<unsigned char>(first)) ? 0x20 : 0);
    fill(lanes.second, second);
    fill(lanes.secondCase, IsLetter(static_cast<unsigned char>(second)) ? 0x20 : 0);
    fill(lanes.anyNext, word.size() > 1 ? 0 : -1);
  }
}

void LooseScreen::Mark(std::string_view run, Marks& marks) const {
  const size_t words = quick_ ? words_.size() : 0;
  marks.stride_ = Marks::kStarts + words;
  const size_t blocks = (run.size() + 63) / 64;
  if (marks.bits_.size() < blocks * marks.stride_) marks.bits_.resize(blocks * marks.stride_);
  uint64_t* bits = marks.bits_.data();
  // The last block, and the one before it when the run ends just after it,
  // are looked at in a copy that has room after the run's bytes.
  size_t k = 0;
#if defined(TUNEVAULT_WIDE_MARKS)
  if (wideMarks_)
    for (; 64 * k + 65 <= run.size(); ++k) MarkWordWide(run.data() + 64 * k, bits + k * marks.stride_);
#endif
  for (; 64 * k + 65 <= run.size(); ++k) MarkWord(run.data() + 64 * k, 64, bits + k * marks.stride_);
  for (; k < blocks; ++k) {
    char copy[80] = {};
    const size_t count = std::min<size_t>(64, run.size() - 64 * k);
    memcpy(copy, run.data() + 64 * k, count);
    MarkWord(copy, count, bits + k * marks.stride_);
  }
}

void LooseScreen::MarkWord(const char* bytes, size_t count, uint64_t* bits) const {
  const size_t words = quick_ ? words_.size() : 0;
  const size_t planes = Marks::kStarts + words;
  for (size_t plane = 0; plane < planes; ++plane) bits[plane] = 0;
#if defined(__SSE2__)
  const __m128i lastControl = _mm_set1_epi8(0x1F), caseBit = _mm_set1_epi8(0x20), a = _mm_set1_epi8('a'),
                letters = _mm_set1_epi8('z' - 'a' + 1), zero = _mm_set1_epi8('0'), digits = _mm_set1_epi8(10),
                all = _mm_set1_epi8(-1);
  const auto lane = [](const char* from) { return _mm_load_si128(reinterpret_cast<const __m128i*>(from)); };
  const __m128i untoldA = lane(untoldLanes_[0].bytes), untoldB = lane(untoldLanes_[1].bytes);
  for (unsigned q = 0; q < 4; ++q) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q));
    const auto put = [&](size_t plane, __m128i set) {
      bits[plane] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(set))} << (16 * q);
    };
    put(Marks::kControls, _mm_cmpeq_epi8(_mm_min_epu8(at, lastControl), at));
    put(Marks::kBeyondAscii, at);
    if (words == 0) continue;
    put(Marks::kUntold, _mm_or_si128(_mm_cmpeq_epi8(at, untoldA), _mm_cmpeq_epi8(at, untoldB)));
    // After a first letter: the second, or a byte that is no ASCII letter
    // or digit (it gives no letter, or is beyond ASCII).
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q + 1));
    const __m128i letterOff = _mm_sub_epi8(_mm_or_si128(next, caseBit), a);
    const __m128i digitOff = _mm_sub_epi8(next, zero);
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(letterOff, all), _mm_cmplt_epi8(letterOff, letters));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(digitOff, all), _mm_cmplt_epi8(digitOff, digits));
    const __m128i noLetter = _mm_andnot_si128(_mm_or_si128(letter, digit), all);
    for (size_t w = 0; w < words; ++w) {
      const WordLanes& word = lanes_[w];
      const __m128i starts = _mm_cmpeq_epi8(_mm_or_si128(at, lane(word.firstCase)), lane(word.first));
      const __m128i follows = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(next, lane(word.secondCase)), lane(word.second)), noLetter),
          lane(word.anyNext));
      put(Marks::kStarts + w, _mm_and_si128(starts, follows));
    }
  }
#else
  for (size_t i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    const uint64_t bit = uint64_t{1} << i;
    if (b < 0x20) bits[Marks::kControls] |= bit;
    if (b >= 0x80) bits[Marks::kBeyondAscii] |= bit;
    if (words == 0) continue;
    if (b < 0x80 && letters_[b] == kTablesCannotTell) bits[Marks::kUntold] |= bit;
    for (size_t w = 0; w < words; ++w) {
      const std::string& word = words_[w];
      const bool follows = word.size() == 1 || next >= 0x80 || letters_[next] == kNoLetter ||
                           letters_[next] == static_cast<unsigned char>(word[1]);
      if (b < 0x80 && letters_[b] == static_cast<unsigned char>(word[0]) && follows)
        bits[Marks::kStarts + w] |= bit;
    }
  }
#endif
  // Nothing past the run's bytes.
  if (count < 64) {
    const uint64_t kept = (uint64_t{1} << count) - 1;
    for (size_t plane = 0; plane < planes; ++plane) bits[plane] &= kept;
  }
}

#if defined(TUNEVAULT_WIDE_MARKS)
// The same as MarkWord for 64 whole bytes, 32 at a time, on a machine that
// has the instructions for it.
__attribute__((target("avx2"))) void LooseScreen::MarkWordWide(const char* bytes, uint64_t* bits) const {
  const size_t words = quick_ ? words_.size() : 0;
  const size_t planes = Marks::kStarts + words;
  for (size_t plane = 0; plane < planes; ++plane) bits[plane] = 0;
  const __m256i lastControl = _mm256_set1_epi8(0x1F), caseBit = _mm256_set1_epi8(0x20), a = _mm256_set1_epi8('a'),
                letters = _mm256_set1_epi8('z' - 'a' + 1), zero = _mm256_set1_epi8('0'), digits = _mm256_set1_epi8(10),
                all = _mm256_set1_epi8(-1);
  const __m256i untoldA = _mm256_set1_epi8(untoldLanes_[0].bytes[0]);
  const __m256i untoldB = _mm256_set1_epi8(untoldLanes_[1].bytes[0]);
  for (unsigned q = 0; q < 2; ++q) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * q));
    const unsigned shift = 32 * q;
    bits[Marks::kControls] |= uint64_t{static_cast<uint32_t>(
                                  _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(at, lastControl), at)))}
                              << shift;
    bits[Marks::kBeyondAscii] |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(at))} << shift;
    if (words == 0) continue;
    bits[Marks::kUntold] |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(
                                _mm256_or_si256(_mm256_cmpeq_epi8(at, untoldA), _mm256_cmpeq_epi8(at, untoldB))))}
                            << shift;
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * q + 1));
    const __m256i letterOff = _mm256_sub_epi8(_mm256_or_si256(next, caseBit), a);
    const __m256i digitOff = _mm256_sub_epi8(next, zero);
    const __m256i letter =
        _mm256_and_si256(_mm256_cmpgt_epi8(letterOff, all), _mm256_cmpgt_epi8(letters, letterOff));
    const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(digitOff, all), _mm256_cmpgt_epi8(digits, digitOff));
    const __m256i noLetter = _mm256_andnot_si256(_mm256_or_si256(letter, digit), all);
    for (size_t w = 0; w < words; ++w) {
      const WordLanes& word = lanes_[w];
      const __m256i starts = _mm256_cmpeq_epi8(_mm256_or_si256(at, _mm256_set1_epi8(word.firstCase[0])),
                                               _mm256_set1_epi8(word.first[0]));
      const __m256i follows = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(next, _mm256_set1_epi8(word.secondCase[0])),
                                            _mm256_set1_epi8(word.second[0])),
                          noLetter),
          _mm256_set1_epi8(word.anyNext[0]));
      const auto found = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(starts, follows)));
      bits[Marks::kStarts + w] |= uint64_t{found} << shift;
    }
  }
}
#endif

LooseScreen::Walk::Walk(const LooseScreen& screen, std::string_view run, const Marks& marks)
    : screen_(screen), run_(run), marks_(marks) {
  beyondAscii_ = Start(Marks::kBeyondAscii);
  if (!screen.quick_) return;
  // The word with fewest places to begin, counted in the run's first
  // 16 KB.
  size_t fewest = SIZE_MAX;
  const size_t words = std::min<size_t>((run.size() + 63) / 64, 256);
  for (size_t w = 0; w < screen.words_.size(); ++w) {
    size_t count = 0;
    for (size_t k = 0; k < words; ++k) count += BitCount(marks.Bits(Marks::kStarts + w, k));
    if (count < fewest) {
      fewest = count;
      word_ = w;
    }
  }
  untold_ = Start(Marks::kUntold);
  starts_ = Start(Marks::kStarts + word_);
}

LooseScreen::Walk::Cursor LooseScreen::Walk::Start(size_t plane) const {
  Cursor cursor{plane};
  if (!run_.empty()) cursor.bits = marks_.Bits(plane, 0);
  return cursor;
}

bool LooseScreen::Walk::Any(Cursor& cursor, size_t begin, size_t end) const {
  if (begin >= end) return false;
  const size_t k = begin / 64;
  if (cursor.k < k) {
    cursor.k = k;
    cursor.bits = marks_.Bits(cursor.plane, k);
  }
  cursor.bits &= ~uint64_t{0} << (begin % 64);
  for (;;) {
    if (cursor.bits != 0) return 64 * cursor.k + static_cast<size_t>(std::countr_zero(cursor.bits)) < end;
    if (64 * (cursor.k + 1) >= end) return false;
    ++cursor.k;
    cursor.bits = marks_.Bits(cursor.plane, cursor.k);
  }
}

[[gnu::always_inline]] inline bool LooseScreen::Walk::WantsWholeLook(size_t begin, size_t end) const {
  size_t after = 0;  // past the character of two bytes last seen
  for (size_t k = begin / 64; k <= (end - 1) / 64; ++k) {
    uint64_t high = marks_.Bits(Marks::kBeyondAscii, k);
    if (k == begin / 64) high &= ~uint64_t{0} << (begin % 64);
    for (; high != 0; high &= high - 1) {
      const size_t i = 64 * k + static_cast<size_t>(std::countr_zero(high));
      if (i >= end) break;
      if (i < after) continue;
      const auto lead = static_cast<unsigned char>(run_[i]);
      if (lead < 0xC2 || lead > 0xDF || i + 1 == end || (static_cast<unsigned char>(run_[i + 1]) & 0xC0) != 0x80)
        return true;
      const std::string* letters =
          QuickTwoByteLetters((lead & 0x1Fu) << 6 | (static_cast<unsigned char>(run_[i + 1]) & 0x3Fu));
      if (letters == nullptr || letters->find(screen_.words_[word_][0]) != std::string::npos) return true;
      after = i + 2;
    }
  }
  return false;
}

bool LooseScreen::Walk::MayFind(size_t begin, size_t end, bool ascii) {
  const LooseScreen& screen = screen_;
  if (screen.passesAll_) return true;
  if (!screen.quick_ || begin >= end) return screen.MayFind(run_, marks_, begin, end, ascii);
  if (Any(untold_, begin, end)) return true;
  // A character beyond ASCII may give the word's first letter, or be one
  // the tables cannot tell (which lets the line through, as the whole look
  // does): the whole look.
  if (!ascii && WantsWholeLook(begin, end)) return screen.MayFind(run_, marks_, begin, end, ascii);
  return Any(starts_, begin, end) && screen.MayFind(run_, marks_, begin, end, ascii);
}

bool LooseScreen::MayFind(std::string_view line) const {
  Marks& marks = lineMarks;
  Mark(line, marks);
  return MayFind(line, marks, 0, line.size(), !marks.BeyondAscii(0, line.size()));
}

[[gnu::always_inline]] inline LooseScreen::LineBits LooseScreen::LineBitsOf(const Marks& marks, size_t begin, size_t end) {
  const size_t first = begin / 64, last = (end - 1) / 64;
  return {marks.bits_.data(), marks.stride_, first, last, RangeMask(first, begin, end), RangeMask(last, begin, end)};
}

[[gnu::always_inline]] inline bool LooseScreen::LineBits::Any(size_t plane) const {
  uint64_t seen = 0;
  for (size_t k = first; k <= last; ++k) seen |= Bits(plane, k);
  return seen != 0;
}

[[gnu::always_inline]] inline size_t LooseScreen::LineBits::Count(size_t plane) const {
  size_t count = 0;
  for (size_t k = first; k <= last; ++k) count += BitCount(Bits(plane, k));
  return count;
}

[[gnu::always_inline]] inline LooseScreen::WideLook LooseScreen::NoteWide(std::string_view line, const LineBits& bits, size_t begin,
                                            WideChar* wide, size_t& wideCount) const {
  for (size_t k = bits.first; k <= bits.last; ++k) {
    for (uint64_t high = bits.Bits(Marks::kBeyondAscii, k); high != 0; high &= high - 1) {
      const size_t i = 64 * k + static_cast<size_t>(std::countr_zero(high)) - begin;
      // The second byte of a character noted.
      if (wideCount > 0 && wide[wideCount - 1].at + 1 == i) continue;
      const auto lead = static_cast<unsigned char>(line[i]);
      if (lead < 0xC2 || lead > 0xDF || i + 1 == line.size()) return WideLook::kPasses;
      const auto next = static_cast<unsigned char>(line[i + 1]);
      if ((next & 0xC0) != 0x80) return WideLook::kPasses;
      const std::string* letters = QuickTwoByteLetters((lead & 0x1Fu) << 6 | (next & 0x3Fu));
      if (letters == nullptr) return WideLook::kPasses;
      if (wideCount == kMostWide) return WideLook::kTooMany;
      wide[wideCount++] = {i, letters};
    }
  }
  return WideLook::kNoted;
}

[[gnu::always_inline]] inline unsigned LooseScreen::WordsBegunWide(const WideChar* wide, size_t wideCount) const {
  unsigned fromWide = 0;
  for (size_t c = 0; c < wideCount; ++c)
    for (size_t w = 0; w < words_.size(); ++w)
      if (wide[c].letters->find(words_[w][0]) != std::string::npos) fromWide |= 1u << w;
  return fromWide;
}

[[gnu::always_inline]] inline unsigned LooseScreen::MissingAfterWide(std::string_view line, const WideChar* wide, size_t wideCount,
                                       unsigned fromWide) const {
  unsigned missing = (1u << words_.size()) - 1;
  for (size_t w = 0; w < words_.size(); ++w) {
    if ((fromWide >> w & 1) == 0) continue;
    const std::string& word = words_[w];
    for (size_t c = 0; c < wideCount && (missing >> w & 1) != 0; ++c) {
      const std::string& letters = *wide[c].letters;
      for (size_t skip = 0; skip < letters.size(); ++skip) {
        if (letters[skip] == word[0] && FollowsFrom(line, wide[c].at, skip, word)) {
          missing &= ~(1u << w);
          break;
        }
      }
    }
  }
  return missing;
}

[[gnu::always_inline]] inline bool LooseScreen::FollowMissing(std::string_view line, const LineBits& bits, size_t begin, unsigned missing) const {
  // The words with fewest places to begin first, so that a line that lacks
  // one is mostly turned away before any other is followed.
  size_t order[kMostWords], places[kMostWords];
  size_t words = 0;
  for (unsigned left = missing; left != 0; left &= left - 1) {
    const auto w = static_cast<size_t>(std::countr_zero(left));
    const size_t count = bits.Count(Marks::kStarts + w);
    if (count == 0) return false;
    places[w] = count;
    size_t at = words++;
    for (; at > 0 && places[order[at - 1]] > count; --at) order[at] = order[at - 1];
    order[at] = w;
  }
  for (size_t o = 0; o < words; ++o) {
    const size_t w = order[o];
    bool follows = false;
    for (size_t k = bits.first; !follows && k <= bits.last; ++k)
      for (uint64_t at = bits.Bits(Marks::kStarts + w, k); !follows && at != 0; at &= at - 1)
        follows = FollowsFrom(line, 64 * k + static_cast<size_t>(std::countr_zero(at)) - begin, 0, words_[w]);
    if (!follows) return false;
  }
  return true;
}

bool LooseScreen::MayFind(std::string_view run, const Marks& marks, size_t begin, size_t end, bool ascii) const {
  if (passesAll_) return true;
  const std::string_view line = run.substr(begin, end - begin);
  if (!quick_) return LettersMayFind(line);
  if (begin >= end) return false;  // no letters
  const LineBits bits = LineBitsOf(marks, begin, end);
  if (bits.Any(Marks::kUntold)) return true;
  // Every byte beyond ASCII must be part of a character of two bytes whose
  // letters the tables tell.
  WideChar wide[kMostWide];
  size_t wideCount = 0;
  if (!ascii) {
    const WideLook look = NoteWide(line, bits, begin, wide, wideCount);
    if (look == WideLook::kPasses) return true;
    if (look == WideLook::kTooMany) return LettersMayFind(line);
  }
  // A word that begins nowhere, neither where its first letter stands in
  // ASCII nor at a character of two bytes that gives it, is not there.
  const unsigned fromWide = wideCount > 0 ? WordsBegunWide(wide, wideCount) : 0;
  for (size_t w = 0; w < words_.size(); ++w)
    if ((fromWide >> w & 1) == 0 && !bits.Any(Marks::kStarts + w)) return false;
  // The words not found yet, first those a character of two bytes begins;
  // the others are followed letter by letter where they may begin.
  const unsigned missing =
      wideCount > 0 ? MissingAfterWide(line, wide, wideCount, fromWide) : (1u << words_.size()) - 1;
  return FollowMissing(line, bits, begin, missing);
}

bool LooseScreen::FollowsFrom(std::string_view line, size_t at, size_t skip, const std::string& word) const {
  size_t matched = 0;
  for (size_t i = at; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) {
      const unsigned char to = letters_[b];
      ++i;
      if (to == kNoLetter) continue;
      if (to != static_cast<unsigned char>(word[matched])) return false;
      if (++matched == word.size()) return true;
      continue;
    }
    // A character of two bytes, whose letters the tables tell (the line was
    // looked at for that).
    const std::string& letters =
        *QuickTwoByteLetters((b & 0x1Fu) << 6 | (static_cast<unsigned char>(line[i + 1]) & 0x3Fu));
    i += 2;
    for (; skip < letters.size(); ++skip) {
      if (letters[skip] != word[matched]) return false;
      if (++matched == word.size()) return true;
    }
    skip = 0;
  }
  return false;
}

bool LooseScreen::LettersMayFind(std::string_view line) const {
  std::string& letters = lineLetters;
  if (!QuickLetters(line, letters)) return true;
  return std::all_of(words_.begin(), words_.end(),
                     [&](const std::string& word) { return letters.find(word) != std::string::npos; });
}

}  // namespace tunevault
