#include "table/sortsongs.h"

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

#include "table/comparetext.h"
#include "table/parallelparts.h"

// How the exchange procedure's arrangement is found without carrying it out.
//
// Positions are 1-based. A pass for position i scans j = N..i+1 and exchanges
// whenever row j's key is below the key currently at i, so the rows it touches
// are the strict right-to-left minima of rows i+1..N below the key at i, and
// the pass rotates row i together with them by one: the highest-placed
// occurrence of the minimum comes to i, row i's old content goes to that
// minimum's place, and each other record takes the key of the record above
// it. A pass at a row that already holds a minimum does nothing. The number of
// exchanges can still be quadratic (rows m..N-1 followed by 0..m-1 cost
// N*N/4), so the procedure is not simulated; instead the classes of equal keys
// are settled one after another in ascending rank, each in time linear in its
// size times log N:
//
// For class v let c0 be the number of rows of a smaller rank (they end in
// positions 1..c0), c1 the class's size, F(x) the number of smaller rows at
// original positions <= x, and D = c0 - F(c0) the number of smaller rows that
// start below position c0. Each row of the class at original position p is
//  - a front event at index p - F(p) when p <= c0 (at most one per index);
//  - otherwise, with g = c0 - F(p) smaller rows starting below it, part of the
//    initial block when g = 0 and absorbed at index g when g > 0.
// The class's rows go round a ring read bottom to top from a cut: it starts as
// the initial block in ascending position; rotate(r) moves the top to the
// bottom r times; insert(x) makes x the new bottom. Replaying, from kcur = 0,
// each index kk with events in ascending order (a front event: rotate by
// kk - 1 - kcur and insert it, else rotate by kk - kcur; then insert the rows
// absorbed at kk, highest position first; kcur = kk) and finally rotating by
// D - kcur gives the ring Q. During the class's own passes a position that
// holds one of its rows keeps it and any other pulls up the highest-placed
// one, so positions c0+1..c0+c1 are filled in order from Q's bottom where the
// original rank at that position is <= v and from its top otherwise.
//
// The tests hold this against the procedure itself on every key sequence over
// four values up to length 8, every permutation up to length 8 and thousands
// of random tables with heavy ties.

namespace tunevault {

namespace {

// Counts marked positions 1..n.
class Fenwick {
 public:
  // All positions unmarked, or all marked.
  explicit Fenwick(int n, bool marked = false) : tree_(static_cast<size_t>(n) + 1, marked ? 1 : 0) {
    if (!marked) return;
    tree_[0] = 0;
    for (size_t pos = 1; pos < tree_.size(); ++pos)
      if (const size_t up = pos + (pos & (~pos + 1)); up < tree_.size()) tree_[up] += tree_[pos];
  }
  void Add(int pos, int delta) {
    for (; pos < static_cast<int>(tree_.size()); pos += pos & -pos) tree_[static_cast<size_t>(pos)] += delta;
  }
  int Prefix(int pos) const {
    int sum = 0;
    for (; pos > 0; pos -= pos & -pos) sum += tree_[static_cast<size_t>(pos)];
    return sum;
  }
  // Unmarks and returns the k-th marked position (1 <= k <= count marked).
  // The descent passes through exactly the nodes that count that position:
  // those it does not step past.
  int TakeKth(int k) {
    int pos = 0;
    int step = 1;
    while (step * 2 < static_cast<int>(tree_.size())) step *= 2;
    for (; step > 0; step /= 2) {
      const int next = pos + step;
      if (next >= static_cast<int>(tree_.size())) continue;
      int& node = tree_[static_cast<size_t>(next)];
      if (node < k) {
        pos = next;
        k -= node;
      } else {
        --node;
      }
    }
    return pos + 1;
  }

 private:
  std::vector<int> tree_;
};

// The ring of one class, built by recording its insertions and placing them
// afterwards, so each insertion costs O(log n) however the cut moves. One ring
// serves class after class, so their many small rings allocate nothing.
class Ring {
 public:
  void Clear() {
    size_ = 0;
    cut_ = 0;
    inserts_.clear();
  }
  void Rotate(long long r) {
    if (size_ == 0) return;
    long long cut = cut_ - r;
    if (cut < 0 || cut >= size_) cut = (cut % size_ + size_) % size_;
    cut_ = static_cast<int>(cut);
  }
  // Makes the row the new bottom.
  void Insert(int row) {
    inserts_.push_back({cut_, row});
    ++size_;
  }
  // Puts the row on top; only while the cut is still 0 (the initial block).
  void Append(int row) {
    inserts_.push_back({size_, row});
    ++size_;
  }
  // The rows read bottom to top.
  void ReadOut(std::vector<int>& list) const {
    list.clear();
    if (size_ <= kSmall) {
      // Carrying the insertions out costs less than placing them.
      for (const auto& [index, row] : inserts_) list.insert(list.begin() + index, row);
    } else {
      // The last insertion's index is final; earlier ones take the free slot
      // of their index among those later insertions left free.
      list.resize(static_cast<size_t>(size_));
      Fenwick free(size_, true);
      for (size_t k = inserts_.size(); k-- > 0;) {
        const int slot = free.TakeKth(inserts_[k].first + 1);
        list[static_cast<size_t>(slot - 1)] = inserts_[k].second;
      }
    }
    std::rotate(list.begin(), list.begin() + cut_, list.end());
  }

 private:
  static constexpr int kSmall = 48;
  int size_ = 0;
  int cut_ = 0;
  std::vector<std::pair<int, int>> inserts_;  // (index, row)
};

// 1-based positions grouped by rank, classes ascending, positions ascending
// within each; ranks may be any non-negative numbers, equal or sparse.
std::vector<int> PositionsByRank(const std::vector<int>& ranks) {
  std::vector<int> byRank(ranks.size());
  const auto [low, high] = std::minmax_element(ranks.begin(), ranks.end());
  const int top = *high;
  if (*low < 0 || static_cast<size_t>(top) > 4 * ranks.size()) {
    std::iota(byRank.begin(), byRank.end(), 1);
    std::stable_sort(byRank.begin(), byRank.end(), [&](int a, int b) {
      return ranks[static_cast<size_t>(a - 1)] < ranks[static_cast<size_t>(b - 1)];
    });
    return byRank;
  }
  std::vector<int> start(static_cast<size_t>(top) + 2, 0);
  for (int r : ranks) ++start[static_cast<size_t>(r) + 1];
  for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  for (size_t k = 0; k < ranks.size(); ++k) byRank[static_cast<size_t>(start[static_cast<size_t>(ranks[k])]++)] = static_cast<int>(k) + 1;
  return byRank;
}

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

// Asks for the cache lines of a row of `cols` texts ahead of its use. A plain
// function, as GCC 12 left the hint out when it stood in a lambda.
void Prefetch(const std::string* cells, int cols) {
  const auto* bytes = reinterpret_cast<const char*>(cells);
  for (size_t offset = 0; offset < sizeof(std::string) * static_cast<size_t>(cols); offset += 64)
    __builtin_prefetch(bytes + offset);
}
}  // namespace

std::vector<int> ExchangeOrder(const std::vector<int>& ranks, int threads) {
  const int n = static_cast<int>(ranks.size());
  std::vector<int> result(ranks.size());
  if (n == 0) return result;

  // Positions of each rank class, ascending within it, classes in rank order.
  std::vector<int> byRank = PositionsByRank(ranks);
  auto rankAt = [&](int pos) { return ranks[static_cast<size_t>(pos - 1)]; };

  // Every count of smaller rows the classes need, F(p) for each row and F(c0)
  // for each class, in one sweep down the positions over a tree of classes:
  // far fewer classes than rows in a real table, so the tree stays in cache.
  std::vector<int> classBegin;  // c0 of each class: its first index in byRank
  std::vector<int> smallerAbove(static_cast<size_t>(n) + 1);  // first the class of each position, then F
  for (size_t k = 0; k < byRank.size(); ++k) {
    if (k == 0 || rankAt(byRank[k]) != rankAt(byRank[k - 1])) classBegin.push_back(static_cast<int>(k));
    smallerAbove[static_cast<size_t>(byRank[k])] = static_cast<int>(classBegin.size()) - 1;
  }
  const int classes = static_cast<int>(classBegin.size());
  std::vector<int> smallerAtC0(static_cast<size_t>(classes), 0);
  {
    Fenwick seen(classes);
    int next = 1;  // class 0 has c0 = 0 and F(0) = 0
    for (int p = 1; p <= n; ++p) {
      const int cls = smallerAbove[static_cast<size_t>(p)];
      smallerAbove[static_cast<size_t>(p)] = seen.Prefix(cls);
      seen.Add(cls + 1, 1);
      if (next < classes && classBegin[static_cast<size_t>(next)] == p) {
        smallerAtC0[static_cast<size_t>(next)] = seen.Prefix(next);
        ++next;
      }
    }
  }

  // With those counts each class is settled on its own, so the classes are
  // shared out in parts of about equal numbers of rows.
  const int parts = std::min(threads > 0 ? threads : PartsFor(static_cast<size_t>(n)), classes);
  std::vector<int> partClass(static_cast<size_t>(parts) + 1, classes);  // the first class of each part
  for (int part = 0, cls = 0; part < parts; ++part) {
    const size_t from = PartRange(static_cast<size_t>(n), parts, part).first;
    while (cls < classes && static_cast<size_t>(classBegin[static_cast<size_t>(cls)]) < from) ++cls;
    partClass[static_cast<size_t>(part)] = cls;
  }
  RunParts(parts, [&](int part) {
    Ring ring;
    std::vector<int> q;  // the class's ring, read out
    for (int cls = partClass[static_cast<size_t>(part)]; cls < partClass[static_cast<size_t>(part) + 1]; ++cls) {
      const size_t begin = static_cast<size_t>(classBegin[static_cast<size_t>(cls)]);
      const size_t end =
          cls + 1 < classes ? static_cast<size_t>(classBegin[static_cast<size_t>(cls) + 1]) : byRank.size();
      const int v = rankAt(byRank[begin]);
      const int c0 = static_cast<int>(begin);
      const int c1 = static_cast<int>(end - begin);
      const long long d = c0 - smallerAtC0[static_cast<size_t>(cls)];

      // The class's rows in ascending position: first those at or above c0,
      // whose front-event indices p - F(p) rise, then those below it, whose
      // g = c0 - F(p) falls down to the initial block (g = 0). So both kinds of
      // event come in order of index without sorting: fronts read forwards,
      // absorbed rows backwards, which also puts the highest position first
      // within one index.
      auto smaller = [&](size_t k) { return smallerAbove[static_cast<size_t>(byRank[k])]; };
      size_t split = begin;
      while (split < end && byRank[split] <= c0) ++split;
      size_t block = end;
      while (block > split && c0 == smaller(block - 1)) --block;
      ring.Clear();
      for (size_t k = block; k < end; ++k) ring.Append(byRank[k]);  // in ascending position, cut 0

      long long kcur = 0;
      size_t front = begin;
      size_t absorbed = block;  // the rows absorbed next are below it
      while (front < split || absorbed > split) {
        const int frontIndex = front < split ? byRank[front] - smaller(front) : INT_MAX;
        const int absorbedIndex = absorbed > split ? c0 - smaller(absorbed - 1) : INT_MAX;
        const int kk = std::min(frontIndex, absorbedIndex);
        if (frontIndex == kk) {
          ring.Rotate(kk - 1 - kcur);
          ring.Insert(byRank[front++]);
        } else {
          ring.Rotate(kk - kcur);
        }
        for (; absorbed > split && c0 - smaller(absorbed - 1) == kk; --absorbed) ring.Insert(byRank[absorbed - 1]);
        kcur = kk;
      }
      ring.Rotate(d - kcur);

      ring.ReadOut(q);
      size_t bottom = 0;
      size_t top = q.size();
      for (int i = c0 + 1; i <= c0 + c1; ++i) {
        const int row = rankAt(i) <= v ? q[bottom++] : q[--top];
        result[static_cast<size_t>(i - 1)] = row - 1;
      }
    }
  });
  return result;
}

namespace {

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

void SortSongRows(SongTable& table, int songCount, int column, bool inverted, int threads) {
  if (songCount < 2 || column < 0 || column > 2) return;
  std::vector<int> order = ExchangeOrder(KeyRanks(table, songCount, column, inverted, threads), threads);

  // Move each row's texts along the permutation's cycles, a row held aside.
  // Each cycle is first read out of `order` alone (a moved position is marked
  // by pointing it at itself), and only then are its rows moved: the rows lie
  // all over memory, and with the positions known in advance their fetches
  // overlap instead of each waiting for the one before.
  const int cols = table.ColCount();
  std::string* first = table.RowCells(songCount);  // gives every entry row storage at once
  first = table.RowCells(0);
  auto row = [&](int pos) { return first + static_cast<ptrdiff_t>(pos + 1) * cols; };
  constexpr size_t kAhead = 8;
  std::vector<std::string> held(static_cast<size_t>(cols));
  std::vector<std::vector<std::string>> holds;  // of a cycle cut into segments, the first row of each
  std::vector<int> cycle;
  cycle.reserve(order.size());
  for (int start = 0; start < songCount; ++start) {
    if (order[static_cast<size_t>(start)] == start) continue;
    cycle.clear();
    int pos = start;
    do {
      cycle.push_back(pos);
      pos = std::exchange(order[static_cast<size_t>(pos)], pos);
    } while (pos != start);
    // Position cycle[k] takes the row from cycle[k + 1], the last the first.
    // A long cycle is cut into segments, moved on threads of their own: the
    // first row of each is held aside beforehand, for the segment before it
    // to take at its end.
    const size_t length = cycle.size();
    const int* at = cycle.data();
    const int parts =
        static_cast<int>(std::clamp<size_t>(threads > 0 ? threads : PartsFor(length), 1, length / 2));
    auto moveAlong = [&](size_t begin, size_t end, std::vector<std::string>& last) {
      for (size_t k = begin; k + 1 < end; ++k) {
        if (k + kAhead < end) Prefetch(row(at[k + kAhead]), cols);
        std::move(row(at[k + 1]), row(at[k + 1]) + cols, row(at[k]));
      }
      std::move(last.begin(), last.end(), row(at[end - 1]));
    };
    if (holds.size() < static_cast<size_t>(parts)) holds.resize(static_cast<size_t>(parts), held);
    if (parts == 1) {
      std::move(row(start), row(start) + cols, held.begin());
      moveAlong(0, length, held);
      continue;
    }
    for (int part = 0; part < parts; ++part) {
      const int head = at[PartRange(length, parts, part).first];
      std::move(row(head), row(head) + cols, holds[static_cast<size_t>(part)].begin());
    }
    RunParts(parts, [&](int part) {
      const auto [begin, end] = PartRange(length, parts, part);
      moveAlong(begin, end, holds[static_cast<size_t>(part + 1 < parts ? part + 1 : 0)]);
    });
  }
}

}  // namespace tunevault
