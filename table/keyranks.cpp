#include "table/keyranks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

#include "base/parallelparts.h"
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
  std::vector<size_t> partGroup(static_cast<size_t>(parts) + 1, 256);  // the first group of each part
  for (int part = 0, b = 0; part < parts; ++part) {
    while (b < 256 && start[static_cast<size_t>(b)] < PartRange(n, parts, part).first) ++b;
    partGroup[static_cast<size_t>(part)] = static_cast<size_t>(b);
  }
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

// KeyRanks of n keys, cell(k) the key of the entry at 0-based position k.
template <typename Cell>
std::vector<int> RankKeys(size_t n, const Cell& cell, int column, bool inverted, int threads) {
  auto partsFor = [&](size_t items) { return threads > 0 ? threads : PartsFor(items); };
  const int parts = partsFor(n);

  // Rows are sorted on a number per row, then rows whose numbers tie on the
  // next number, and so on, so no comparison reads a text from its start
  // again however long the beginnings that keys share. Each text is read
  // once, in one pass down the table: the first number is taken, and the
  // bytes past it copied into one block, from which the deeper numbers come.
  // The texts themselves may lie anywhere in memory (after an earlier sort
  // they no longer lie in table order); the block is small and lies in one
  // piece, so reading it in sorted order costs little.
  //
  // Left uninitialised, so that the threads that fill them first touch them.
  const auto keyed = std::make_unique_for_overwrite<Keyed[]>(n);
  std::unique_ptr<std::uint32_t[]> tailAt;  // where each row's bytes past kTail begin in `block`, and the end
  std::unique_ptr<char[]> block;
  constexpr size_t kTail = 7;
  auto tail = [&](std::uint32_t index) {
    if (!block) return cell(index).substr(std::min(cell(index).size(), kTail));
    return std::string_view(block.get() + tailAt[index], tailAt[index + 1] - tailAt[index]);
  };
  if (column == 2) {
    RunParts(parts, [&](int part) {
      for (auto [k, end] = PartRange(n, parts, part); k < end; ++k) {
        const std::string_view t = cell(k);
        const std::uint32_t index = static_cast<std::uint32_t>(k) | (IsPlainSizeText(t) ? 0 : kNotPlain);
        keyed[k] = Keyed::Of(SortKeyPrefix(column, t), index);
      }
    });
  } else {
    std::vector<size_t> partBytes(static_cast<size_t>(parts) + 1, 0);
    RunParts(parts, [&](int part) {
      size_t bytes = 0;
      for (auto [k, end] = PartRange(n, parts, part); k < end; ++k)
        bytes += cell(k).size() - std::min(cell(k).size(), kTail);
      partBytes[static_cast<size_t>(part) + 1] = bytes;
    });
    for (size_t part = 1; part < partBytes.size(); ++part) partBytes[part] += partBytes[part - 1];
    // Past 4 GiB of such bytes the deeper numbers come from the table itself.
    const bool gather = partBytes.back() <= UINT32_MAX;
    if (gather) {
      tailAt = std::make_unique_for_overwrite<std::uint32_t[]>(n + 1);
      block = std::make_unique_for_overwrite<char[]>(partBytes.back());
    }
    RunParts(parts, [&](int part) {
      size_t at = partBytes[static_cast<size_t>(part)];
      for (auto [k, end] = PartRange(n, parts, part); k < end; ++k) {
        const std::string_view t = cell(k);
        keyed[k] = Keyed::Of(FoldedChunk(t, 0), static_cast<std::uint32_t>(k));
        if (!gather) continue;
        tailAt[k] = static_cast<std::uint32_t>(at);
        if (t.size() > kTail) {
          std::memcpy(block.get() + at, t.data() + kTail, t.size() - kTail);
          at += t.size() - kTail;
        }
      }
    });
    if (gather) tailAt[n] = static_cast<std::uint32_t>(partBytes.back());
  }
  SortByKey(keyed.get(), n, parts);

  std::vector<unsigned char> classStart(n, 0);  // 1 where a class of equal keys begins
  struct Tie {
    size_t begin, end;  // rows keyed[begin..end) agree on their keys' bytes before the depth
  };
  // Marks the classes of a sorted run of rows and sets aside the ties that
  // more bytes can still tell apart.
  auto split = [&](size_t begin, size_t end, std::vector<Tie>& deeper) {
    size_t run = begin;
    for (size_t k = begin + 1; k <= end; ++k) {
      if (k < end && keyed[k].Key() == keyed[run].Key()) continue;
      classStart[run] = 1;
      if (k - run > 1) {
        if (column != 2) {
          if ((keyed[run].Key() & 0xFF) == 7) deeper.push_back({run, k});
        } else {
          SplitSizeTie(cell, keyed.get() + run, keyed.get() + k, classStart.data() + run);
        }
      }
      run = k;
    }
  };
  std::vector<Tie> ties;
  split(0, n, ties);
  for (size_t depth = 7; !ties.empty(); depth += 7) {
    size_t tiedRows = 0;
    for (const Tie& tie : ties) tiedRows += tie.end - tie.begin;
    auto keyTie = [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k) keyed[k].SetKey(FoldedChunk(tail(keyed[k].index), depth - kTail));
    };
    // A tie that holds a part's share of the rows or more (with artists
    // sharing a beginning, the first one holds them all) is sorted alone, in
    // parts; the others are sorted apart from one another, in parts of about
    // equal numbers of rows.
    const int tieParts = partsFor(tiedRows);
    std::vector<Tie> small;
    std::vector<std::vector<Tie>> deeper(static_cast<size_t>(tieParts) + 1);
    size_t smallRows = 0;
    for (const Tie& tie : ties) {
      const size_t size = tie.end - tie.begin;
      if (tieParts == 1 || size * static_cast<size_t>(tieParts) < tiedRows) {
        small.push_back(tie);
        smallRows += size;
        continue;
      }
      const int bigParts = partsFor(size);
      RunParts(bigParts, [&](int part) {
        const auto [begin, end] = PartRange(size, bigParts, part);
        keyTie(tie.begin + begin, tie.begin + end);
      });
      SortByKey(keyed.get() + tie.begin, size, bigParts);
      split(tie.begin, tie.end, deeper.back());
    }
    const int smallParts = std::max(1, std::min(tieParts, static_cast<int>(small.size())));
    std::vector<size_t> partTie(static_cast<size_t>(smallParts) + 1, small.size());  // the first tie of each part
    for (size_t part = 0, t = 0, rows = 0; part + 1 < partTie.size(); ++part) {
      while (t < small.size() && rows < PartRange(smallRows, smallParts, static_cast<int>(part)).first) {
        rows += small[t].end - small[t].begin;
        ++t;
      }
      partTie[part] = t;
    }
    RunParts(smallParts, [&](int part) {
      for (size_t t = partTie[static_cast<size_t>(part)]; t < partTie[static_cast<size_t>(part) + 1]; ++t) {
        const Tie tie = small[t];
        keyTie(tie.begin, tie.end);
        SortByKey(keyed.get() + tie.begin, tie.end - tie.begin);
        split(tie.begin, tie.end, deeper[static_cast<size_t>(part)]);
      }
    });
    ties.clear();
    for (const std::vector<Tie>& more : deeper) ties.insert(ties.end(), more.begin(), more.end());
  }

  // What the ties needed goes before the ranks take room of their own.
  tailAt.reset();
  block.reset();
  std::vector<int> ranks(n);
  int rank = -1;
  for (size_t k = 0; k < n; ++k) {
    rank += classStart[k];
    ranks[keyed[k].index & kIndexBits] = rank;
  }
  if (inverted)
    for (int& r : ranks) r = rank - r;
  return ranks;
}

}  // namespace

std::vector<int> KeyRanks(const SongTable& table, int songCount, int column, bool inverted, int threads) {
  const auto cell = [&](size_t k) -> std::string_view { return table.CellText(column, static_cast<int>(k) + 1); };
  return RankKeys(songCount > 0 ? static_cast<size_t>(songCount) : 0, cell, column, inverted, threads);
}

std::vector<int> KeyRanks(const std::vector<std::string_view>& texts, int column, bool inverted, int threads) {
  const auto cell = [&](size_t k) { return texts[k]; };
  return RankKeys(texts.size(), cell, column, inverted, threads);
}

}  // namespace tunevault
