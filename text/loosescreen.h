// LooseScreen: a quick look at lines of a list, their bytes as they stand,
// that tells which lines may hold a song a LooseQuery finds, so that only
// those are cut into an artist and a song and looked at as the query looks
// (text/loosefind.h).
//
// The rule: a line is turned away only when the tables of
// text/quickletters.h tell the letters of the whole line and a word of the
// query does not occur in them. The letters of an artist and of a song
// that are parts of the line (cut between characters) are parts of the
// line's letters, so a word that occurs in either occurs in the line's
// letters: a line that holds a song the query finds always passes,
// whatever columns, padding or tag it holds besides. A line the tables
// cannot tell (one that holds "&" or "+", a character of three UTF-8 bytes
// or more or one whose fold depends on what stands around it, bytes that
// are not UTF-8) always passes; so does every line for a query with a word
// beyond ASCII, or without words.
//
// A reader looks through a run of many lines at once: Mark() goes over the
// run's bytes once, sixteen at a time, and notes for every byte a few
// facts, a bit each (Marks): whether it is a control byte (below 0x20,
// among them the line ends the reader splits the run at), whether it lies
// beyond ASCII, whether the tables cannot tell it, and for each word
// whether the word may begin there (its first letter, either case,
// followed by its second letter or by a byte that gives no letter). For
// each line of the run, MayFind() then follows the letters one by one only
// from those places, and a line where some word has none is turned away at
// once.
//
// A value, safe to use from several threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/loosefind.h"

namespace tunevault {

class LooseScreen {
 public:
  explicit LooseScreen(const LooseQuery& query);

  // What Mark() noted of a run's bytes.
  class Marks {
   public:
    // The control bytes among bytes 64 k to 64 k + 63 of the run, a bit
    // each, the lowest for the first.
    uint64_t ControlBits(size_t k) const { return bits_[k * stride_]; }
    // Whether a byte of [begin, end) of the run lies beyond ASCII.
    bool BeyondAscii(size_t begin, size_t end) const;

   private:
    friend class LooseScreen;
    enum Plane : size_t { kControls, kBeyondAscii, kUntold, kStarts };
    uint64_t Bits(size_t plane, size_t k) const { return bits_[k * stride_ + plane]; }

    std::vector<uint64_t> bits_;  // for each 64 bytes, each plane's word
    size_t stride_ = 0;           // planes
  };

  // The lines of a marked run looked at in their order: a word of the
  // text, the one with fewest places to begin in the run, is followed
  // through the run's marks from line to line, so that a line it cannot
  // begin in (nor a character the tables cannot tell) costs a glance.
  class Walk {
   public:
    Walk(const LooseScreen& screen, std::string_view run, const Marks& marks);
    // Whether the line [begin, end) lies beyond ASCII anywhere. Lines are
    // asked for in the order they stand in the run.
    bool BeyondAscii(size_t begin, size_t end) { return Any(beyondAscii_, begin, end); }
    // What the screen's MayFind tells for the line, asked in the same
    // order.
    bool MayFind(size_t begin, size_t end, bool ascii);

   private:
    // Where a plane has been looked through to: its word k, without the
    // bits before the line last asked for.
    struct Cursor {
      size_t plane;
      size_t k = 0;
      uint64_t bits = 0;
    };
    Cursor Start(size_t plane) const;
    bool Any(Cursor& cursor, size_t begin, size_t end) const;
    // Whether a character beyond ASCII of the line [begin, end) may give
    // the word's first letter, or is one the tables cannot tell or not a
    // character of two bytes: then the line wants the screen's whole look.
    bool WantsWholeLook(size_t begin, size_t end) const;

    const LooseScreen& screen_;
    std::string_view run_;
    const Marks& marks_;
    size_t word_ = 0;  // the word followed
    Cursor beyondAscii_, untold_, starts_;
  };

  // Whether every line passes, so that the screen need not be asked.
  bool PassesAll() const { return passesAll_; }

  // Notes the facts of every byte of `run` in `marks` (its room is used
  // again from run to run).
  void Mark(std::string_view run, Marks& marks) const;
  // Whether the line [begin, end) of the marked run may hold an artist and
  // a song the query finds; `ascii` says whether every byte of it is ASCII.
  bool MayFind(std::string_view run, const Marks& marks, size_t begin, size_t end, bool ascii) const;
  // The same for one line on its own.
  bool MayFind(std::string_view line) const;

 private:
  // A word as a run is looked through for it sixteen bytes at a time: its
  // first two letters (the first again for a word of one), each with the
  // bit that makes a letter's upper case its lower, and whether any byte
  // may follow the first (a word of one letter), sixteen times.
  struct alignas(16) WordLanes {
    char first[16], firstCase[16], second[16], secondCase[16], anyNext[16];
  };
  struct alignas(16) Lane {
    char bytes[16];
  };
  // Notes the 64 bytes at `bytes` (the first `count` of them the run's,
  // and one more byte readable after them) into `bits`, a word a plane.
  void MarkWord(const char* bytes, size_t count, uint64_t* bits) const;
  void MarkWordWide(const char* bytes, uint64_t* bits) const;
  // The steps of MayFind. A line's marks: of each plane, the bits of the
  // line's own bytes (those of its first and last 64 bytes' words that are
  // its own, every bit of the words between).
  struct LineBits {
    const uint64_t* words;  // the run's, for each 64 bytes each plane's word
    size_t stride;
    size_t first, last;  // the words of the line's first and last byte
    uint64_t firstMask, lastMask;

    uint64_t Bits(size_t plane, size_t k) const {
      return words[k * stride + plane] & (k == first ? firstMask : k == last ? lastMask : ~uint64_t{0});
    }
    // Whether any bit of the plane is set in the line; how many are.
    bool Any(size_t plane) const;
    size_t Count(size_t plane) const;
  };
  // Of the line [begin, end) of a marked run, where begin < end.
  static LineBits LineBitsOf(const Marks& marks, size_t begin, size_t end);
  // A character of two UTF-8 bytes in a line: where it stands and the
  // letters it gives.
  struct WideChar {
    size_t at;
    const std::string* letters;
  };
  // What NoteWide found: every byte beyond ASCII noted in a character of
  // two bytes, or one that lets the line pass (not such a character, or
  // one the tables cannot tell), or more characters than are noted.
  enum class WideLook { kNoted, kPasses, kTooMany };
  // Notes the characters of two bytes of `line` (which begins at byte
  // `begin` of the run) in `wide`, counted in `wideCount`.
  WideLook NoteWide(std::string_view line, const LineBits& bits, size_t begin, WideChar* wide,
                    size_t& wideCount) const;
  // The words whose first letter one of the characters gives, a bit each.
  unsigned WordsBegunWide(const WideChar* wide, size_t wideCount) const;
  // The words, a bit each, not found following from one of the characters
  // (of those `fromWide` says one may begin).
  unsigned MissingAfterWide(std::string_view line, const WideChar* wide, size_t wideCount, unsigned fromWide) const;
  // Whether every word of `missing` follows from one of the places its
  // marks say it may begin in the line.
  bool FollowMissing(std::string_view line, const LineBits& bits, size_t begin, unsigned missing) const;
  // Whether the word's letters follow from the character at `at` of the
  // line, from its letter `skip` on.
  bool FollowsFrom(std::string_view line, size_t at, size_t skip, const std::string& word) const;
  // The look for a line whose letters are written out first.
  bool LettersMayFind(std::string_view line) const;

  bool passesAll_ = true;
  bool quick_ = false;      // lines are looked at through their marks
  bool wideMarks_ = false;  // the machine marks 32 bytes at a time
  std::vector<std::string> words_;
  std::vector<WordLanes> lanes_;
  Lane untoldLanes_[2] = {};  // one or two bytes the tables cannot tell (the second again when there is one)
  std::array<unsigned char, 128> letters_{};  // of each ASCII byte, as QuickAsciiLetters()
  std::vector<char> untold_;                  // the ASCII bytes the tables cannot tell
};

}  // namespace tunevault
