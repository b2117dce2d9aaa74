#include "listfile/entrycutter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/utf8chars.h"
#include "listfile/longline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tunevault {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kSpaces = 0x2020202020202020ull;

uint64_t Load(const char* p) {
  uint64_t word;
  memcpy(&word, p, 8);
  return word;
}

// Whether every byte is ASCII, in which case characters are bytes.
bool IsAscii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  uint64_t bits = 0;
  for (; n >= 8; n -= 8, p += 8) bits |= Load(p);
  for (; n > 0; --n) bits |= static_cast<unsigned char>(*p++);
  return (bits & kHighBits) == 0;
}

// Where the run of spaces that ends at `end` begins, not before `start`:
// sixteen bytes at a time (the padding before a song's column or its tag is
// most often ten spaces or more), then eight, the last ones counted from
// the first byte that is not a space.
size_t SpacesStart(std::string_view line, size_t start, size_t end) {
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(0x20);
  while (end - start >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + end - 16));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks))) & 0xffff;
    if (others != 0) return end - 16 + static_cast<size_t>(std::bit_width(others));
    end -= 16;
  }
#endif
  while (end - start >= 8) {
    const uint64_t others = Load(line.data() + end - 8) ^ kSpaces;  // zero bytes: spaces
    if (others != 0) {
      const int spaces =
          std::endian::native == std::endian::little ? std::countl_zero(others) : std::countr_zero(others);
      return end - static_cast<size_t>(spaces / 8);
    }
    end -= 8;
  }
  while (end > start && line[end - 1] == ' ') --end;
  return end;
}

// Whether the last n bytes before aEnd and before bEnd are the same.
bool SameEnd(const char* aEnd, const char* bEnd, size_t n) {
  for (; n >= 8; n -= 8, aEnd -= 8, bEnd -= 8) {
    if (Load(aEnd - 8) != Load(bEnd - 8)) return false;
  }
  for (; n > 0; --n) {
    if (*--aEnd != *--bEnd) return false;
  }
  return true;
}

bool AllSpaces(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

EntryCutter::EntryCutter(int32_t width, EntryListBuilder& entries)
    : width_(width), artistChars_(int64_t{width} + 10), entries_(entries), learning_(true) {}

EntryCutter::EntryCutter(int32_t width, size_t tagBytes, EntryListBuilder& entries)
    : width_(width), artistChars_(int64_t{width} + 10), entries_(entries), learning_(false), cutBytes_(tagBytes) {}

EntryCutter::EntryCutter(int32_t width, std::string_view first, bool ascii, EntryListBuilder& entries)
    : EntryCutter(width, entries) {
  if (!IsLong(first, ascii)) LearnTag(first, ascii, ArtistEnd(first, ascii));
}

size_t EntryCutter::ArtistEnd(std::string_view line, bool ascii) const {
  return !ascii              ? SkipChars(line, artistChars_)
         : artistChars_ <= 0 ? 0
                             : static_cast<size_t>(std::min<int64_t>(artistChars_, static_cast<int64_t>(line.size())));
}

void EntryCutter::Cut(std::string_view line) { Cut(line, IsAscii(line)); }

bool EntryCutter::IsLong(std::string_view line, size_t artistEnd, size_t trimmed) const {
  // A line laid out in the columns ends its artist window in at least
  // kColumnSpaces spaces, which the fast path sees without a second look.
  if (artistChars_ < kColumnSpaces || artistEnd - trimmed >= kColumnSpaces ||
      static_cast<int64_t>(line.size()) < kLongLineChars)
    return false;
  return IsLongLine(line, width_);
}

bool EntryCutter::IsLong(std::string_view line, bool ascii) const {
  const size_t artistEnd = ArtistEnd(line, ascii);
  return IsLong(line, artistEnd, SpacesStart(line, 0, artistEnd));
}

EntryView EntryCutter::SplitLong(std::string_view line) {
  size_t gapBegin = 0, gapEnd = 0, songEnd = 0;
  LongLineGap(line, gapBegin, gapEnd);
  LongLineSong(line, gapEnd, songEnd);
  // The artist up to the gap with one space; the song after it, without
  // trailing spaces.
  songEnd = SpacesStart(line, gapEnd, songEnd);
  return {line.substr(0, gapBegin + 1), line.substr(gapEnd, songEnd - gapEnd)};
}

void EntryCutter::CutLong(std::string_view line, bool ascii) {
  const EntryView entry = SplitLong(line);
  entries_.Add(entry.artist, entry.song);
  entries_.NoteArtistChars(ascii ? static_cast<int64_t>(entry.artist.size()) : CharCount(entry.artist));
  ++linesCut_;
}

EntryView EntryCutter::SplitColumns(std::string_view line, bool ascii, size_t artistEnd, size_t trimmed) const {
  // The artist and its padding, with the padding shortened to one space:
  // the first of its spaces.
  const std::string_view artist = line.substr(0, trimmed < artistEnd ? trimmed + 1 : artistEnd);

  // The song: after the first P + 11 characters, up to the tag, without
  // trailing spaces.
  const size_t songStart = int64_t{width_} + 11 <= 0  ? 0
                           : artistEnd >= line.size() ? line.size()
                                                      : artistEnd + (ascii ? 1 : CharBytesAt(line, artistEnd));
  const size_t songEnd =
      SpacesStart(line, songStart, std::max(songStart, line.size() - std::min(cutBytes_, line.size())));
  return {artist, line.substr(songStart, songEnd - songStart)};
}

void EntryCutter::Cut(std::string_view line, bool ascii) {
  const size_t artistEnd = ArtistEnd(line, ascii);
  // Where the artist's padding begins.
  const size_t trimmed = SpacesStart(line, 0, artistEnd);
  if (IsLong(line, artistEnd, trimmed)) {
    CutLong(line, ascii);
    return;
  }
  if (learning_) LearnTag(line, ascii, artistEnd);
  const EntryView entry = SplitColumns(line, ascii, artistEnd, trimmed);
  entries_.Add(entry.artist, entry.song);
  entries_.NoteArtistChars(ascii ? static_cast<int64_t>(entry.artist.size()) : CharCount(entry.artist));
  ++linesCut_;
}

void EntryCutter::Learn(std::string_view line, bool ascii) {
  if (!learning_) return;
  const size_t artistEnd = ArtistEnd(line, ascii);
  // A line shorter than a long line's least is not long: its padding need
  // not be looked at.
  if (static_cast<int64_t>(line.size()) < kLongLineChars || !IsLong(line, artistEnd, SpacesStart(line, 0, artistEnd)))
    LearnTag(line, ascii, artistEnd);
}

EntryView EntryCutter::Split(std::string_view line, bool ascii) const {
  const size_t artistEnd = ArtistEnd(line, ascii);
  const size_t trimmed = SpacesStart(line, 0, artistEnd);
  return IsLong(line, artistEnd, trimmed) ? SplitLong(line) : SplitColumns(line, ascii, artistEnd, trimmed);
}

void EntryCutter::LearnTag(std::string_view line, bool ascii, size_t artistEnd) {
  const int64_t chars = ascii ? static_cast<int64_t>(line.size()) : CharCount(line);
  if (first_) {
    first_ = false;
    chars_ = chars;
    // The bytes of the first line's last t characters.
    size_t start = line.size();
    while (longest_ < kMaxTagCharacters && start > 0) {
      start = PrevCharStart(line, start);
      tagBytes_[++longest_] = line.size() - start;
    }
    firstEnd_.assign(line.substr(start));
    allowed_ = (2u << longest_) - 1;
  } else if (!sameLength_) {
    return;
  } else if (chars != chars_) {
    // Lines of different lengths carry no tag.
    sameLength_ = false;
    ShortenTag(-1);
    return;
  } else if (allowed_ == 0) {
    return;
  } else if (const size_t bytes = tagBytes_[tag_];
             line.size() >= bytes + 2 && line.size() - bytes - 2 >= artistEnd && line[line.size() - bytes - 2] == ' ' &&
             line[line.size() - bytes - 1] == ' ' &&
             SameEnd(line.data() + line.size(), firstEnd_.data() + firstEnd_.size(), bytes)) {
    // The line allows the longest tag still allowed, and so all the
    // others: each was allowed by the first line, whose end this line
    // ends in, so the two spaces before a shorter one lie in that end or
    // are the two before the longest.
    return;
  }
  // The tags this line allows too: it ends in them, after two spaces that
  // stand after the artist window. The shorter tags are the longer ones'
  // ends, so a line that ends in the longest still allowed ends in them all.
  size_t shared = 0;  // bytes of the first line's end that this line is known to end in
  for (unsigned bits = allowed_; bits != 0;) {
    const int t = std::bit_width(bits) - 1;
    bits &= ~(1u << t);
    const size_t bytes = tagBytes_[t];
    if (bytes > shared && line.ends_with(std::string_view(firstEnd_).substr(firstEnd_.size() - bytes))) shared = bytes;
    const size_t spaces = line.size() - std::min(line.size(), bytes + 2);
    const bool allows = bytes <= shared && line.size() >= bytes + 2 && spaces >= artistEnd && line[spaces] == ' ' &&
                        line[spaces + 1] == ' ';
    if (!allows) allowed_ &= ~(1u << t);
  }
  const int longest = allowed_ == 0 ? -1 : std::bit_width(allowed_) - 1;
  if (longest != tag_) ShortenTag(longest);
}

void EntryCutter::ShortenTag(int t) {
  // The lines cut already lost the old tag; if what the new one leaves of
  // it is more than spaces, they lost too much.
  if (linesCut_ > 0 && tag_ > t) {
    const size_t before = Bytes(tag_), after = Bytes(t);
    if (!AllSpaces(std::string_view(firstEnd_).substr(firstEnd_.size() - before, before - after))) secondRun_ = true;
  }
  tag_ = t;
  cutBytes_ = Bytes(t);
}

size_t EntryCutter::CombinedTag(const TagFacts& all, bool& secondRun) const {
  // Each piece cut its lines with tags between the one the first line
  // allows, which this cutter holds, and the whole list's tag; the lines
  // come out as if cut with the whole list's tag when what lies between
  // these two is spaces.
  const int t = !all.sameLength || (all.allowed & allowed_) == 0 ? -1 : std::bit_width(all.allowed & allowed_) - 1;
  const size_t before = Bytes(tag_), after = Bytes(t);
  secondRun = tag_ > t && !AllSpaces(std::string_view(firstEnd_).substr(firstEnd_.size() - before, before - after));
  return after;
}

size_t EntryCutter::TagBytes() const { return learning_ ? (sameLength_ ? Bytes(tag_) : 0) : cutBytes_; }

}  // namespace tunevault
