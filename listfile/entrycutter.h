// EntryCutter: cuts the data lines of a list with a width line into
// entries, line by line, as the list's reader does (listfile/songlist.h).
//
// The artist is the first P + 10 characters with any trailing spaces
// replaced by exactly one; the song is what follows the first P + 11
// characters, without the list's location tag and without trailing spaces.
// A long line (listfile/longline.h) is cut at its gap instead, its song
// ending at its tail whatever the other lines say of the tag, and is left
// out of what follows about the tag.
// A list has a tag only when all its data lines have the same length in
// characters; the tag is then the longest text of 0 to 10 characters that
// ends every line and is preceded on every line by two spaces past the
// artist window.
//
// The tag is known only once every line is seen, so the cutter learns it
// as it goes and cuts each line with the tag the lines so far allow. A
// later line can only shorten that tag; when what it takes off is spaces,
// the lines cut before come out the same, since a song loses its trailing
// spaces anyway, which is what every list Tunevault writes gives. Only
// when a later line takes off more must the lines be cut again, with the
// tag found: SecondRun() says so, and a cutter made with that tag does it.
//
// The lines may also be cut in pieces, each by a cutter of its own that
// learns from the list's first line that is not long (without cutting it)
// and then from the lines of its piece. What the pieces learnt (TagFacts), taken together,
// gives the tag of the whole list and whether it is cut again
// (CombinedTag).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listfile/entrylistbuilder.h"
#include "listfile/locationtag.h"

namespace tunevault {

class EntryCutter {
 public:
  // Learns the tag from the lines.
  EntryCutter(int32_t width, EntryListBuilder& entries);
  // Cuts with a tag of `tagBytes` bytes, known from a first run.
  EntryCutter(int32_t width, size_t tagBytes, EntryListBuilder& entries);
  // Learns the tag from the list's first line, `first` (ASCII or not), and
  // then from the lines it cuts, which are those of one piece of the list.
  EntryCutter(int32_t width, std::string_view first, bool ascii, EntryListBuilder& entries);

  // What the lines a cutter learnt from say of the tag.
  struct TagFacts {
    bool sameLength = true;  // every line has the first line's length
    unsigned allowed = ~0u;  // bit t: every line allows a tag of t characters
    TagFacts& operator&=(const TagFacts& other) {
      sameLength = sameLength && other.sameLength;
      allowed &= other.allowed;
      return *this;
    }
  };
  TagFacts Facts() const { return {sameLength_, allowed_}; }
  // For the facts of all pieces cut by cutters that learnt from the same
  // first line as this one (made from it, cutting nothing): the tag of the
  // whole list, in bytes, and whether its lines must be cut again with it.
  size_t CombinedTag(const TagFacts& all, bool& secondRun) const;

  void Cut(std::string_view line);
  // The same for a line known to be ASCII, or not (`ascii` false).
  void Cut(std::string_view line, bool ascii);

  // The two halves of Cut, for a reader that keeps only some of the lines
  // yet learns the tag from all of them: Learn learns what `line` says of
  // the tag, and Split gives the entry Cut would then add, as views into
  // `line`, without adding it. Learn then Split gives what Cut adds.
  void Learn(std::string_view line, bool ascii);
  EntryView Split(std::string_view line, bool ascii) const;

  // Whether `line` is a long line (listfile/longline.h), which is cut at
  // its gap and teaches nothing of the tag.
  bool IsLong(std::string_view line, bool ascii) const;

  // Whether the lines must be cut again with TagBytes().
  bool SecondRun() const { return secondRun_; }
  // The tag of the lines cut so far, in bytes.
  size_t TagBytes() const;

 private:
  bool IsLong(std::string_view line, size_t artistEnd, size_t trimmed) const;
  void CutLong(std::string_view line, bool ascii);
  // A long line's entry, cut at its gap.
  static EntryView SplitLong(std::string_view line);
  // A column line's entry, its artist window ending at `artistEnd` and its
  // padding beginning at `trimmed`.
  EntryView SplitColumns(std::string_view line, bool ascii, size_t artistEnd, size_t trimmed) const;
  void LearnTag(std::string_view line, bool ascii, size_t artistEnd);
  // Where the line's artist window ends: after its first P + 10 characters.
  size_t ArtistEnd(std::string_view line, bool ascii) const;
  // The tag's length in bytes for `t` characters, or 0 for none (t < 0).
  size_t Bytes(int t) const { return t < 0 ? 0 : tagBytes_[t]; }
  // Moves the tag in use to `t` characters (fewer than now, or none).
  void ShortenTag(int t);

  int32_t width_;
  int64_t artistChars_;  // P + 10
  EntryListBuilder& entries_;
  bool learning_;
  bool secondRun_ = false;

  // What the tag is learnt from: the end of the first line, the bytes of
  // its last t characters, and which t every line so far allows.
  bool first_ = true;
  bool sameLength_ = true;
  int64_t chars_ = 0;
  std::string firstEnd_;
  size_t tagBytes_[kMaxTagCharacters + 1] = {};
  int longest_ = 0;
  unsigned allowed_ = 0;  // bit t: a tag of t characters
  int tag_ = -1;          // characters of the tag cut with; -1: none
  size_t cutBytes_ = 0;   // its bytes
  size_t linesCut_ = 0;
};

}  // namespace tunevault

namespace tunevault {

// Cuts every line of a list: `open()` makes a source of its data lines from
// the first, whose Next(line) gives each line, CutWith(cutter, line) cuts it
// (with what the source knows of it) and Failed() says whether it stopped
// before the end. The lines are cut a second time when
// the tag found asks for it. False when a source failed.
template <class Open>
bool CutAllLines(const Open& open, int32_t width, EntryListBuilder& entries) {
  auto lines = open();
  EntryCutter cutter(width, entries);
  for (std::string_view line; lines.Next(line);) lines.CutWith(cutter, line);
  if (lines.Failed()) return false;
  if (!cutter.SecondRun()) return true;
  entries.Clear();
  auto again = open();
  EntryCutter withTag(width, cutter.TagBytes(), entries);
  for (std::string_view line; again.Next(line);) again.CutWith(withTag, line);
  return !again.Failed();
}

}  // namespace tunevault
