// FindBetterCopies: of the songs two collectors both hold, those whose two
// copies differ, and which copy is the better one and why.
//
// The songs pair as the compare pairs them (compare/comparelists.h): by
// their joined texts (artist, " - ", song, the same bytes), or, for a loose
// compare, by their loose keys (text/loosekey.h; an entry whose key is empty
// only by its joined text). A side may hold a song more than once (on two
// disks): its best copy stands for it, the best as Judge ranks them.
//
// Two copies are judged by what their lists know of their files: the audio
// properties a tags scan wrote into an export (listfile/entryfacts.h). The
// better copy is, in this order of reasons:
//   "lossless"  the lossless one, when one is lossless and the other lossy;
//   "bitrate"   the one of at least 1.25 times the other's bitrate;
//   "duration"  the longer one, when the lengths differ by more than the
//               larger of 3 seconds and 2% of the longer (the shorter is
//               likely cut). A copy whose codec is not known (an empty or
//               broken file) has no length.
// Copies within those bounds are equal and not listed. A song of which one
// side holds no copy with properties (a list read from a saved song list,
// which knows only names) is not judged: NotJudged counts such songs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/comparelists.h"
#include "compare/sidelists.h"
#include "table/rowproperties.h"

namespace tunevault {

enum class BetterReason { kLossless, kBitrate, kDuration };

// "lossless", "bitrate", "duration".
std::string_view BetterReasonName(BetterReason reason);

struct Judgement {
  bool firstBetter = false;
  BetterReason reason = BetterReason::kLossless;
};

// Which of two copies is the better one, and why; none when they are equal.
std::optional<Judgement> Judge(const PropertiesView& first, const PropertiesView& second);

struct BetterCopy {
  size_t own = 0;      // position of the own copy in the own side
  size_t friends = 0;  // position of the friend's copy in the friend's side
  bool ownBetter = false;
  BetterReason reason = BetterReason::kLossless;
};

struct BetterCopies {
  std::vector<BetterCopy> copies;  // in the order of their own copies
  size_t notJudged = 0;            // paired songs a side knows no properties of
  bool anyProperties = false;      // either side holds a list with properties
};

BetterCopies FindBetterCopies(const SideLists& own, const SideLists& friends, Matching matching);

// ", B better copies" and ", N not judged" for the counts of a compare,
// each where it is above zero; "" when both are, or when no list of either
// side holds properties (nothing was there to judge).
std::string BetterCopiesSummary(const BetterCopies& better);

// The better copies as tsv, after a header line: artist and song (the own
// copy's), better ("own" or "friend"), reason, then each side's codec,
// bitrate (kbit/s), duration (seconds with three decimals), size (bytes)
// and list, the fields own_codec ... own_list, friend_codec ... friend_list.
// A value not known is empty.
std::string BetterCopiesText(const SideLists& own, const SideLists& friends, const BetterCopies& better);

}  // namespace tunevault
