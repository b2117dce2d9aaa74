#include "table/keyranks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

#include "base/parallelparts.h"
#include "table/songrows.h"
#include "text/megabytetext.h"
#include "text/sortcompare.h"

namespace tunevault {
namespace {

// A row's number to sort on, and the row's 0-based position; for the size
// column the top bit of the position tells that the text is not a plain size
// text. Three 32-bit words, not a 64-bit number beside the position, which
// would be padded to 16 bytes: a million rows take 4 MB less this way.
struct Keyed {
  static Keyed Of(std::uint64_t key, std::uint32_t index) {
    return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), index};
  }
  std::uint64_t Key() const { return std::uint64_t{high} << 32 | low; }
  void SetKey(std::uint64_t key) { *this = Of(key, index); }

  std::uint32_t high, low;  // the number
  std::uint32_t index;
};
constexpr std::uint32_t kNotPlain = std::uint32_t{1} << 31;
constexpr std::uint32_t kIndexBits = kNotPlain - 1;

// Sorts rows by key in place, with no second array: a most-significant-byte-
// first radix sort that starts each step at the highest byte on which the
// keys differ, so bytes that all keys share cost one look each, and that hands
// the groups of one byte value to threads of their own once there are enough
// rows to pay (`parts`, as from PartsFor, for the whole).
void SortByKey(Keyed* rows, size_t n, int parts = 1) {
  if (n < 64) {
    std::sort(rows, rows + n, [](const Keyed& a, const Keyed& b) { return a.Key() < b.Key(); });
    return;
  }
  std::uint64_t all = ~std::uint64_t{0};
  std::uint64_t any = 0;
  for (size_t k = 0; k < n; ++k) {
    all &= rows[k].Key();
    any |= rows[k].Key();
  }
  if (all == any) return;  // all keys equal
  const int shift = (63 - std::countl_zero(all ^ any)) / 8 * 8;
  auto byte = [shift](const Keyed& row) { return static_cast<size_t>(row.Key() >> shift) & 0xFF; };
  std::array<size_t, 257> start{};
  for (size_t k = 0; k < n; ++k) ++start[byte(rows[k]) + 1];
  for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  // Each row is carried to the next free place of its group, displacing the
  // row there, until the group being filled gets a row of its own.
  std::array<size_t, 256> next;
  std::copy(start.begin(), start.end() - 1, next.begin());
  for (size_t b = 0; b < 256; ++b) {
    while (next[b] < start[b + 1]) {
      Keyed row = rows[next[b]];
      for (size_t home = byte(row); home != b; home = byte(row)) std::swap(row, rows[next[home]++]);
      rows[next[b]++] = row;
    }
  }
  if (shift == 0) return;
  // The groups, shared out in parts of about equal numbers of rows.
  const std::vector<size_t> partGroup =
      PartFirstGroups(n, 256, parts, [&start](size_t b) { return start[b + 1] - start[b]; });
  RunParts(parts, [&](int part) {
    for (size_t b = partGroup[static_cast<size_t>(part)]; b < partGroup[static_cast<size_t>(part) + 1]; ++b)
      SortByKey(rows + start[b], start[b + 1] - start[b]);
  });
}

// Rows whose size keys share one SortKeyPrefix: equal keys when every text is
// a plain size text, otherwise ordered by the full comparison, rare enough
// that reading the texts again costs nothing.
template <typename Text>
void SplitSizeTie(const Text& text, Keyed* first, Keyed* last, unsigned char* classStart) {
  if (std::none_of(first, last, [](const Keyed& row) { return (row.index & kNotPlain) != 0; })) return;
  auto compare = [&](const Keyed& a, const Keyed& b) {
    return CompareSizeText(text(a.index & kIndexBits), text(b.index & kIndexBits));
  };
  std::sort(first, last, [&](const Keyed& a, const Keyed& b) { return compare(a, b) < 0; });
  for (Keyed* row = first + 1; row != last; ++row) classStart[row - first] = compare(row[-1], row[0]) != 0;
}

// A size column whose keys come from the sizes themselves rather than from
// their texts: SizeKey gives SortKeyPrefix of the text and whether it is
// plain, and the cell the text itself, only for the rare ties that need it.
template <typename Cell>
concept KeysOfSizes = requires(const Cell& cell, size_t k, bool& plain) {
  { cell.SizeKey(k, plain) } -> std::same_as<std::uint64_t>;
};

// Rows keyed[begin..end) that agree on their keys' bytes before the depth
// being sorted on.
struct Tie {
  size_t begin, end;
};

// KeyRanks of n keys, cell(k) the key of the entry at 0-based position k,
// found in steps:
//  1. Each row is keyed on a first number: the size's for the size column
//     (KeySizes), the first seven folded bytes of the text for the others
//     (KeyTexts), which also gathers the bytes past those into one block.
//  2. The rows are sorted on it, and the classes of equal keys marked; ties
//     that more bytes can still tell apart are set aside (SortAndSplit).
//  3. Each tie is keyed on its next seven bytes, sorted and split again, a
//     depth at a time, until no tie is left (BreakTies).
//  4. The classes are numbered in order (Ranks).
// So no comparison reads a text from its start again however long the
// beginnings that keys share, and each text is read once, in one pass down
// the table. The texts themselves may lie anywhere in memory (after an
// earlier sort they no longer lie in table order); the block is small and
// lies in one piece, so reading it in sorted order costs little.
template <typename Cell>
class KeyRanking {
 public:
  // `gather`: the bytes past each text's first chunk are copied into one
  // block, for texts that lie scattered in memory.
  KeyRanking(size_t n, const Cell& cell, int column, int threads, bool gather = true)
      : n_(n),
        cell_(cell),
        column_(column),
        threads_(threads),
        gather_(gather),
        parts_(PartsOf(n)),
        // Left uninitialised, so that the threads that fill it first touch it.
        keyed_(std::make_unique_for_overwrite<Keyed[]>(n)) {}

  std::vector<int> Ranks(bool inverted) {
    if constexpr (KeysOfSizes<Cell>) {
      // Size ties are settled as they are split.
      KeySizes();
      SortAndSplit();
    } else {
      if (column_ == 2)
        KeySizes();
      else
        KeyTexts();
      std::vector<Tie> ties = SortAndSplit();
      for (size_t depth = kChunk; !ties.empty(); depth += kChunk) ties = BreakTies(ties, depth);
    }
    return Numbered(inverted);
  }

 private:
  static constexpr size_t kChunk = 7;  // the bytes of a text that one FoldedChunk holds

  // Parts for `items` items of work: as many as asked for, or as pay.
  int PartsOf(size_t items) const { return threads_ > 0 ? threads_ : PartsFor(items); }

  // The key of the size column: its SortKeyPrefix, kNotPlain marking the
  // texts whose prefix does not tell them apart alone.
  void KeySizes() {
    RunParts(parts_, [&](int part) {
      for (auto [k, end] = PartRange(n_, parts_, part); k < end; ++k) {
        bool plain = true;
        std::uint64_t key = 0;
        if constexpr (KeysOfSizes<Cell>) {
          key = cell_.SizeKey(k, plain);
        } else {
          const std::string_view t = cell_(k);
          plain = IsPlainSizeText(t);
          key = SortKeyPrefix(column_, t);
        }
        keyed_[k] = Keyed::Of(key, static_cast<std::uint32_t>(k) | (plain ? 0 : kNotPlain));
      }
    });
  }

  // The key of a text column: its first FoldedChunk. Each text's bytes past
  // the first chunk are copied into `block_`, in table order, from which the
  // deeper chunks come; past 4 GiB of such bytes they come from the table
  // itself, and `block_` stays empty.
  void KeyTexts() {
    const std::vector<size_t> partBytes =
        gather_ ? TailBytesBeforeParts() : std::vector<size_t>(static_cast<size_t>(parts_) + 1, 0);
    const bool gather = gather_ && partBytes.back() <= UINT32_MAX;
    if (gather) {
      tailAt_ = std::make_unique_for_overwrite<std::uint32_t[]>(n_ + 1);
      block_ = std::make_unique_for_overwrite<char[]>(partBytes.back());
    }
    RunParts(parts_, [&](int part) {
      size_t at = partBytes[static_cast<size_t>(part)];
      for (auto [k, end] = PartRange(n_, parts_, part); k < end; ++k) {
        const std::string_view t = cell_(k);
        keyed_[k] = Keyed::Of(FoldedChunk(t, 0), static_cast<std::uint32_t>(k));
        if (!gather) continue;
        tailAt_[k] = static_cast<std::uint32_t>(at);
        if (t.size() > kChunk) {
          std::memcpy(block_.get() + at, t.data() + kChunk, t.size() - kChunk);
          at += t.size() - kChunk;
        }
      }
    });
    if (gather) tailAt_[n_] = static_cast<std::uint32_t>(partBytes.back());
  }

  // For each part of the rows, the bytes past the first chunk of the texts
  // of the parts before it; and last, of all.
  std::vector<size_t> TailBytesBeforeParts() const {
    std::vector<size_t> partBytes(static_cast<size_t>(parts_) + 1, 0);
    RunParts(parts_, [&](int part) {
      size_t bytes = 0;
      for (auto [k, end] = PartRange(n_, parts_, part); k < end; ++k)
        bytes += cell_(k).size() - std::min(cell_(k).size(), kChunk);
      partBytes[static_cast<size_t>(part) + 1] = bytes;
    });
    for (size_t part = 1; part < partBytes.size(); ++part) partBytes[part] += partBytes[part - 1];
    return partBytes;
  }

  // The bytes past the first chunk of the text of the row at 0-based
  // position `index`.
  std::string_view Tail(std::uint32_t index) const {
    if (!block_) return cell_(index).substr(std::min(cell_(index).size(), kChunk));
    return std::string_view(block_.get() + tailAt_[index], tailAt_[index + 1] - tailAt_[index]);
  }

  // Sorts all rows on their first keys and splits them; gives the ties left.
  std::vector<Tie> SortAndSplit() {
    SortByKey(keyed_.get(), n_, parts_);
    classStart_.assign(n_, 0);
    std::vector<Tie> ties;
    Split({0, n_}, ties);
    return ties;
  }

  // Marks the classes of equal keys of a sorted run of rows. Of the runs of
  // more than one row, a size tie is settled at once (SplitSizeTie), and a
  // text tie whose chunk was full goes to `deeper`: the next chunk may tell
  // its rows apart.
  void Split(Tie sorted, std::vector<Tie>& deeper) {
    size_t run = sorted.begin;
    for (size_t k = sorted.begin + 1; k <= sorted.end; ++k) {
      if (k < sorted.end && keyed_[k].Key() == keyed_[run].Key()) continue;
      classStart_[run] = 1;
      if (k - run > 1) {
        if (column_ == 2)
          SplitSizeTie(cell_, keyed_.get() + run, keyed_.get() + k, classStart_.data() + run);
        else if ((keyed_[run].Key() & 0xFF) == kChunk)
          deeper.push_back({run, k});
      }
      run = k;
    }
  }

  // Keys rows keyed[begin..end) on their chunk at `depth`.
  void KeyAtDepth(size_t begin, size_t end, size_t depth) {
    for (size_t k = begin; k < end; ++k) keyed_[k].SetKey(FoldedChunk(Tail(keyed_[k].index), depth - kChunk));
  }

  // Sorts and splits each tie on its chunk at `depth`; gives the ties that
  // are left. A tie that holds a part's share of the rows or more (with
  // artists sharing a beginning, the first one holds them all) is sorted
  // alone, in parts; the others are sorted apart from one another, in parts
  // of about equal numbers of rows.
  std::vector<Tie> BreakTies(const std::vector<Tie>& ties, size_t depth) {
    size_t tiedRows = 0;
    for (const Tie& tie : ties) tiedRows += tie.end - tie.begin;
    const int tieParts = PartsOf(tiedRows);
    std::vector<Tie> small;
    std::vector<std::vector<Tie>> deeper(static_cast<size_t>(tieParts) + 1);  // of each part, then of the big ones
    size_t smallRows = 0;
    for (const Tie& tie : ties) {
      const size_t size = tie.end - tie.begin;
      if (tieParts == 1 || size * static_cast<size_t>(tieParts) < tiedRows) {
        small.push_back(tie);
        smallRows += size;
      } else {
        BreakBigTie(tie, depth, deeper.back());
      }
    }
    BreakSmallTies(small, smallRows, tieParts, depth, deeper);
    std::vector<Tie> left;
    for (const std::vector<Tie>& more : deeper) left.insert(left.end(), more.begin(), more.end());
    return left;
  }

  // One tie, keyed in parts of its own and sorted in parts.
  void BreakBigTie(Tie tie, size_t depth, std::vector<Tie>& deeper) {
    const size_t size = tie.end - tie.begin;
    const int bigParts = PartsOf(size);
    RunParts(bigParts, [&](int part) {
      const auto [begin, end] = PartRange(size, bigParts, part);
      KeyAtDepth(tie.begin + begin, tie.begin + end, depth);
    });
    SortByKey(keyed_.get() + tie.begin, size, bigParts);
    Split(tie, deeper);
  }

  // Ties of `rows` rows in all, shared out in up to `parts` parts, each part
  // setting aside its deeper ties in deeper[part].
  void BreakSmallTies(const std::vector<Tie>& ties, size_t rows, int parts, size_t depth,
                      std::vector<std::vector<Tie>>& deeper) {
    const int smallParts = std::max(1, std::min(parts, static_cast<int>(ties.size())));
    const std::vector<size_t> partTie =
        PartFirstGroups(rows, ties.size(), smallParts, [&ties](size_t t) { return ties[t].end - ties[t].begin; });
    RunParts(smallParts, [&](int part) {
      for (size_t t = partTie[static_cast<size_t>(part)]; t < partTie[static_cast<size_t>(part) + 1]; ++t) {
        const Tie tie = ties[t];
        KeyAtDepth(tie.begin, tie.end, depth);
        SortByKey(keyed_.get() + tie.begin, tie.end - tie.begin);
        Split(tie, deeper[static_cast<size_t>(part)]);
      }
    });
  }

  // The rank of each row's class, in rank order; what the ties needed goes
  // before the ranks take room of their own.
  std::vector<int> Numbered(bool inverted) {
    tailAt_.reset();
    block_.reset();
    std::vector<int> ranks(n_);
    int rank = -1;
    for (size_t k = 0; k < n_; ++k) {
      rank += classStart_[k];
      ranks[keyed_[k].index & kIndexBits] = rank;
    }
    if (inverted)
      for (int& r : ranks) r = rank - r;
    return ranks;
  }

  const size_t n_;
  const Cell& cell_;
  const int column_;
  const int threads_;
  const bool gather_;
  const int parts_;
  const std::unique_ptr<Keyed[]> keyed_;
  std::unique_ptr<std::uint32_t[]> tailAt_;  // where each row's bytes past the first chunk begin in `block_`, and the end
  std::unique_ptr<char[]> block_;
  std::vector<unsigned char> classStart_;  // 1 where a class of equal keys begins
};

}  // namespace

std::vector<int> KeyRanks(const SongTable& table, int songCount, int column, bool inverted, int threads) {
  const auto cell = [&](size_t k) -> std::string_view { return table.CellText(column, static_cast<int>(k) + 1); };
  const size_t n = songCount > 0 ? static_cast<size_t>(songCount) : 0;
  return KeyRanking(n, cell, column, threads).Ranks(inverted);
}

std::vector<int> KeyRanks(const std::vector<std::string_view>& texts, int column, bool inverted, int threads) {
  const auto cell = [&](size_t k) { return texts[k]; };
  return KeyRanking(texts.size(), cell, column, threads).Ranks(inverted);
}

namespace {

// The size column of SongRows, keyed from the sizes.
struct RowSizes {
  std::string operator()(size_t k) const { return MegabyteText(rows.Bytes(k)); }
  std::uint64_t SizeKey(size_t k, bool& plain) const { return SizeSortKey(rows.Bytes(k), plain); }
  const SongRows& rows;
};

}  // namespace

// The artists' ranks, found from one row of each run of rows that share
// their artist's text: a run's rows have one key, and a list has far
// fewer runs than rows (about one a folder).
std::vector<int> ArtistRanks(const SongRows& rows, bool inverted, int threads) {
  const size_t n = rows.size();
  const int parts = threads > 0 ? threads : PartsFor(n);
  // The first row of each run, found in parts and joined in order.
  std::vector<std::vector<std::uint32_t>> partFirsts(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    std::vector<std::uint32_t>& firsts = partFirsts[static_cast<size_t>(part)];
    for (auto [k, end] = PartRange(n, parts, part); k < end; ++k)
      if (!rows.SharesArtist(k)) firsts.push_back(static_cast<std::uint32_t>(k));
  });
  std::vector<std::uint32_t> firsts;
  for (std::vector<std::uint32_t>& some : partFirsts) {
    firsts.insert(firsts.end(), some.begin(), some.end());
    some = std::vector<std::uint32_t>();
  }
  const auto cell = [&](size_t run) { return rows.Artist(firsts[run]); };
  const std::vector<int> runRanks = KeyRanking(firsts.size(), cell, 0, threads).Ranks(inverted);
  std::vector<int> ranks(n);
  const int fillParts = std::max(1, std::min(parts, static_cast<int>(firsts.size())));
  RunParts(fillParts, [&](int part) {
    for (auto [run, end] = PartRange(firsts.size(), fillParts, part); run < end; ++run) {
      const size_t last = run + 1 < firsts.size() ? firsts[run + 1] : n;
      std::fill(ranks.begin() + firsts[run], ranks.begin() + static_cast<std::ptrdiff_t>(last), runRanks[run]);
    }
  });
  return ranks;
}

std::vector<int> KeyRanks(const SongRows& rows, int column, bool inverted, int threads) {
  if (column == 2) return KeyRanking(rows.size(), RowSizes{rows}, column, threads).Ranks(inverted);
  // The texts lie in the rows' blocks in the order they were found, in one
  // piece already.
  if (column == 0) return ArtistRanks(rows, inverted, threads);
  const auto cell = [&](size_t k) { return rows.Song(k); };
  return KeyRanking(rows.size(), cell, column, threads, false).Ranks(inverted);
}

}  // namespace tunevault
