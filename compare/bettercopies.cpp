/*
 * Finds the songs both sides hold and tells whose copy is better. KeysOf makes a key for each
 * entry, SongsOf folds a side's keys into a map that holds each song's best position, and
 * FindBetterCopies looks each own key up in the friend's map and passes the two best copies to
 * Judge. The result holds positions, not texts or properties, so BetterCopiesText must be given
 * the same sides, unchanged, that the result was made from.
 */
#include "compare/bettercopies.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "compare/listkeys.h"
#include "listfile/songexport.h"

namespace tunevault {

namespace {

constexpr std::string_view kJoin = " - ";
constexpr size_t kNone = ~size_t{0};

// A copy's length for judging: none where its codec is not known.
int64_t LengthOf(const PropertiesView& copy) {
  return copy.codec == AudioCodec::kUnknown ? 0 : std::max<int64_t>(copy.durationMs, 0);
}

// Whether `a` ranks above `b` among one side's copies of a song.
bool RanksAbove(const PropertiesView& a, const PropertiesView& b) {
  // Judge's margins decide first; copies it calls equal fall to a plain field by field order. For
  // two lossy copies of equal length at 320 and 300 kbit/s Judge gives none, as 1280 is below
  // 1500, and the 320 one ranks above by its bitrate.
  if (const std::optional<Judgement> judged = Judge(a, b)) return judged->firstBetter;
  const auto rank = [](const PropertiesView& p) {
    return std::tuple(p.codec != AudioCodec::kUnknown, p.lossless, p.bitrate, LengthOf(p));
  };
  return rank(a) > rank(b);
}

// The key every entry of a side pairs by, in the side's order.
std::vector<std::string> KeysOf(const SideLists& side, Matching matching) {
  const EntryList all = side.Union();
  std::vector<std::string> keys;
  if (matching == Matching::kLoose) keys = LooseKeys(all);
  // Without loose matching this makes one empty key per entry, so every entry takes the exact
  // branch below.
  keys.resize(all.size());
  size_t i = 0;
  for (const EntryView entry : all) {
    std::string& key = keys[i++];
    // The exact text where there is no loose key; a first byte tells the two
    // apart.
    if (!key.empty()) {
      key.insert(key.begin(), 'L');
    } else {
      key.assign("E").append(entry.artist).append(kJoin).append(entry.song);
    }
  }
  return keys;
}

// One side's songs: for each key, the first entry of it, and the best of
// its entries that has properties (kNone when none has).
struct Song {
  size_t first = kNone;
  size_t best = kNone;
};

// An index in `keys` is the entry's position in `side`. Keys are moved into the map, so the caller
// must not read `keys` afterwards.
std::unordered_map<std::string, Song> SongsOf(const SideLists& side, std::vector<std::string>& keys) {
  std::unordered_map<std::string, Song> songs;
  songs.reserve(keys.size());
  for (size_t position = 0; position < keys.size(); ++position) {
    Song& song = songs[std::move(keys[position])];
    if (song.first == kNone) song.first = position;
    size_t index = 0;
    const EntryFacts* facts = side.FactsAt(position, index);
    if (facts == nullptr) continue;
    if (song.best == kNone) {
      song.best = position;
      continue;
    }
    size_t bestIndex = 0;
    const EntryFacts* bestFacts = side.FactsAt(song.best, bestIndex);
    // Only a copy that ranks above replaces the best. bestFacts needs no null test, because a
    // position becomes the best only after FactsAt gave facts for it.
    if (RanksAbove(facts->PropertiesOf(index), bestFacts->PropertiesOf(bestIndex))) song.best = position;
  }
  return songs;
}

}  // namespace

std::string_view BetterReasonName(BetterReason reason) {
  switch (reason) {
    case BetterReason::kLossless: return "lossless";
    case BetterReason::kBitrate: return "bitrate";
    case BetterReason::kDuration: return "duration";
  }
  return {};
}

// A test whose values are not known for both copies is passed over, and the next one is tried.
std::optional<Judgement> Judge(const PropertiesView& first, const PropertiesView& second) {
  const bool bothKnown = first.codec != AudioCodec::kUnknown && second.codec != AudioCodec::kUnknown;
  if (bothKnown && first.lossless != second.lossless) return Judgement{first.lossless, BetterReason::kLossless};
  if (bothKnown && first.bitrate != 0 && second.bitrate != 0) {
    const uint64_t a = first.bitrate, b = second.bitrate;
    // The factor 1.25 in whole numbers: 320 against 256 gives 1280 >= 1280, so the first is
    // better; 320 against 257 gives 1280 < 1285, and the lengths decide.
    if (a * 4 >= b * 5) return Judgement{true, BetterReason::kBitrate};
    if (b * 4 >= a * 5) return Judgement{false, BetterReason::kBitrate};
  }
  // An unknown codec counts as a known length of 0, so such a copy can lose to one with a real
  // length. A known codec with a negative duration rules the length test out.
  const bool firstLengthKnown = first.codec == AudioCodec::kUnknown || first.durationMs >= 0;
  const bool secondLengthKnown = second.codec == AudioCodec::kUnknown || second.durationMs >= 0;
  if (firstLengthKnown && secondLengthKnown) {
    const int64_t a = LengthOf(first), b = LengthOf(second);
    const int64_t longer = std::max(a, b);
    // Up to 150000 ms the floor of 3000 holds; at 200000 ms the bound is 4000, and a difference of
    // exactly 4000 still counts as equal.
    const int64_t bound = std::max<int64_t>(3000, longer / 50);
    if (a - b > bound) return Judgement{true, BetterReason::kDuration};
    if (b - a > bound) return Judgement{false, BetterReason::kDuration};
  }
  return std::nullopt;
}

BetterCopies FindBetterCopies(const SideLists& own, const SideLists& friends, Matching matching) {
  BetterCopies better;
  for (const SideLists* side : {&own, &friends})
    for (const NamedList& list : side->Lists()) better.anyProperties |= list.facts != nullptr && list.facts->hasProperties;
  std::vector<std::string> ownKeys = KeysOf(own, matching), friendKeys = KeysOf(friends, matching);
  const std::unordered_map<std::string, Song> ownSongs = SongsOf(own, ownKeys);
  const std::unordered_map<std::string, Song> friendSongs = SongsOf(friends, friendKeys);
  for (const auto& [key, mine] : ownSongs) {
    const auto theirs = friendSongs.find(key);
    if (theirs == friendSongs.end()) continue;
    if (mine.best == kNone || theirs->second.best == kNone) {
      ++better.notJudged;
      continue;
    }
    size_t ownIndex = 0, friendIndex = 0;
    const EntryFacts* ownFacts = own.FactsAt(mine.best, ownIndex);
    const EntryFacts* friendFacts = friends.FactsAt(theirs->second.best, friendIndex);
    const std::optional<Judgement> judged =
        Judge(ownFacts->PropertiesOf(ownIndex), friendFacts->PropertiesOf(friendIndex));
    if (judged) better.copies.push_back({mine.best, theirs->second.best, judged->firstBetter, judged->reason});
  }
  // The map yields songs in no set order. Each own position belongs to one key, so sorting by it
  // leaves no ties.
  std::sort(better.copies.begin(), better.copies.end(),
            [](const BetterCopy& a, const BetterCopy& b) { return a.own < b.own; });
  return better;
}

std::string BetterCopiesSummary(const BetterCopies& better) {
  std::string text;
  if (!better.anyProperties) return text;
  const size_t count = better.copies.size();
  if (count > 0) text += ", " + std::to_string(count) + (count == 1 ? " better copy" : " better copies");
  if (better.notJudged > 0) text += ", " + std::to_string(better.notJudged) + " not judged";
  return text;
}

std::string BetterCopiesText(const SideLists& own, const SideLists& friends, const BetterCopies& better) {
  std::string out =
      "artist\tsong\tbetter\treason\town_codec\town_bitrate\town_duration\town_size\town_list"
      "\tfriend_codec\tfriend_bitrate\tfriend_duration\tfriend_size\tfriend_list\n";
  // Appends five fields, each led by its tab, so the row's first four fields and two calls fill
  // the header's fourteen columns. A value not known still gets its tab, which keeps the later
  // columns in place.
  const auto side = [&out](const SideLists& lists, size_t position) {
    size_t index = 0;
    const EntryFacts* facts = lists.FactsAt(position, index);
    const PropertiesView p = facts != nullptr ? facts->PropertiesOf(index) : PropertiesView();
    out.push_back('\t');
    out.append(AudioCodecName(p.codec)).push_back('\t');
    if (p.codec != AudioCodec::kUnknown && p.bitrate != 0) out.append(std::to_string(p.bitrate));
    out.push_back('\t');
    if (p.codec != AudioCodec::kUnknown) out.append(DurationText(p.durationMs));
    out.push_back('\t');
    if (facts != nullptr && facts->hasBytes && facts->bytes[index] >= 0) out.append(std::to_string(facts->bytes[index]));
    out.push_back('\t');
    AppendTsvText(out, lists.ListNameAt(position));
  };
  for (const BetterCopy& copy : better.copies) {
    const SongRecord song = ListRecord(own[copy.own].artist, own[copy.own].song);
    AppendTsvText(out, song.artist);
    out.push_back('\t');
    AppendTsvText(out, song.song);
    out.append(copy.ownBetter ? "\town\t" : "\tfriend\t").append(BetterReasonName(copy.reason));
    side(own, copy.own);
    side(friends, copy.friends);
    out.push_back('\n');
  }
  return out;
}

}  // namespace tunevault
