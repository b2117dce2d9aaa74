#include "table/sortsongs.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

#include "table/comparetext.h"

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
// text.
struct Keyed {
  std::uint64_t key;
  std::uint32_t index;
};
constexpr std::uint32_t kNotPlain = std::uint32_t{1} << 31;
constexpr std::uint32_t kIndexBits = kNotPlain - 1;

// Sorts rows by key, through `scratch` (as many rows); the result ends in
// `rows`. A least-significant-byte-first radix sort that skips every byte on
// which all keys agree, so keys that share their high bytes cost nothing for
// them.
void SortByKey(Keyed* rows, Keyed* scratch, size_t n) {
  if (n < 128) {
    std::sort(rows, rows + n, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    return;
  }
  std::uint32_t counts[8][256] = {};
  for (size_t k = 0; k < n; ++k) {
    const std::uint64_t key = rows[k].key;
    for (int d = 0; d < 8; ++d) ++counts[d][(key >> (8 * d)) & 0xFF];
  }
  Keyed* from = rows;
  Keyed* to = scratch;
  for (int d = 0; d < 8; ++d) {
    std::uint32_t* count = counts[d];
    if (count[(from[0].key >> (8 * d)) & 0xFF] == n) continue;
    std::uint32_t offset = 0;
    for (int b = 0; b < 256; ++b) offset += std::exchange(count[b], offset);
    for (size_t k = 0; k < n; ++k) to[count[(from[k].key >> (8 * d)) & 0xFF]++] = from[k];
    std::swap(from, to);
  }
  if (from != rows) std::copy(from, from + n, rows);
}

// Rows whose size keys share one SortKeyPrefix: equal keys when every text is
// a plain size text, otherwise ordered by the full comparison, rare enough
// that reading the texts again costs nothing.
template <typename Text>
void SplitSizeTie(const Text& text, Keyed* first, Keyed* last, unsigned char* classStart) {
  if (std::none_of(first, last, [](const Keyed& row) { return (row.index & kNotPlain) != 0; })) return;
  auto compare = [&](const Keyed& a, const Keyed& b) { return CompareSizeText(text(a.index), text(b.index)); };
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

std::vector<int> ExchangeOrder(const std::vector<int>& ranks) {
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

  Ring ring;
  std::vector<int> q;  // the class's ring, read out
  for (int cls = 0; cls < classes; ++cls) {
    const size_t begin = static_cast<size_t>(classBegin[static_cast<size_t>(cls)]);
    const size_t end = cls + 1 < classes ? static_cast<size_t>(classBegin[static_cast<size_t>(cls) + 1]) : byRank.size();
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
  return result;
}

std::vector<int> KeyRanks(const SongTable& table, int songCount, int column, bool inverted) {
  const size_t n = songCount > 0 ? static_cast<size_t>(songCount) : 0;
  auto text = [&](std::uint32_t index) -> std::string_view {
    return table.CellText(column, static_cast<int>(index & kIndexBits) + 1);
  };

  // Rows are sorted on a number per row, then rows whose numbers tie on the
  // next number, and so on, so no comparison reads a text from its start
  // again however long the beginnings that keys share. The numbers at one
  // depth are taken in a pass down the table, not in sorted order, as the
  // texts lie in memory in table order: the first two in one pass for every
  // row (in a real table most rows share their artist with others), deeper
  // ones for the rows still tied when there are many of them.
  std::vector<Keyed> keyed(n);
  std::vector<Keyed> scratch(n);
  std::vector<std::uint64_t> next(column != 2 ? n : 0);  // of each row, the number at the depth being sorted
  for (size_t k = 0; k < n; ++k) {
    const std::string_view t = table.CellText(column, static_cast<int>(k) + 1);
    auto index = static_cast<std::uint32_t>(k);
    if (column != 2) {
      next[k] = FoldedChunk(t, 7);
    } else if (!IsPlainSizeText(t)) {
      index |= kNotPlain;
    }
    keyed[k] = {SortKeyPrefix(column, t), index};
  }
  SortByKey(keyed.data(), scratch.data(), n);

  std::vector<unsigned char> classStart(n, 0);  // 1 where a class of equal keys begins
  struct Tie {
    size_t begin, end;  // rows keyed[begin..end) agree on their keys' bytes before the depth
  };
  std::vector<Tie> ties;
  std::vector<Tie> deeper;
  size_t tiedRows = 0;
  // Marks the classes of a sorted run of rows and sets aside the ties that
  // more bytes can still tell apart.
  auto split = [&](size_t begin, size_t end) {
    size_t run = begin;
    for (size_t k = begin + 1; k <= end; ++k) {
      if (k < end && keyed[k].key == keyed[run].key) continue;
      classStart[run] = 1;
      if (k - run > 1) {
        if (column != 2) {
          if ((keyed[run].key & 0xFF) == 7) {
            deeper.push_back({run, k});
            tiedRows += k - run;
          }
        } else {
          SplitSizeTie(text, keyed.data() + run, keyed.data() + k, classStart.data() + run);
        }
      }
      run = k;
    }
  };
  split(0, n);
  // Past the first two numbers rows still tie in numbers only where keys
  // share long beginnings. Their texts are then copied once, from byte 14 on,
  // into one block in table order: after an earlier sort a table's texts no
  // longer lie in memory in table order, and each further step would fetch
  // them again from all over it.
  constexpr size_t kGatheredFrom = 14;
  std::string block;
  std::vector<std::string_view> tails;  // of each row in `block`, its text from byte 14 on
  std::vector<unsigned char> wanted;
  auto chunk = [&](std::uint32_t index, size_t depth) {
    return tails.empty() ? FoldedChunk(text(index), depth) : FoldedChunk(tails[index], depth - kGatheredFrom);
  };
  for (size_t depth = 7; !deeper.empty(); depth += 7) {
    std::swap(ties, deeper);
    deeper.clear();
    const bool inOrder = depth > 7 && tiedRows >= n / 16;
    tiedRows = 0;
    if (inOrder) {
      wanted.assign(n, 0);
      for (const Tie& tie : ties)
        for (size_t k = tie.begin; k < tie.end; ++k) wanted[keyed[k].index] = 1;
      if (depth == kGatheredFrom) {
        size_t size = 0;
        for (size_t k = 0; k < n; ++k)
          if (wanted[k]) size += text(static_cast<std::uint32_t>(k)).size() - kGatheredFrom;
        block.reserve(size);  // the views below stay valid
        tails.resize(n);
        for (size_t k = 0; k < n; ++k) {
          if (!wanted[k]) continue;
          const std::string_view tail = text(static_cast<std::uint32_t>(k)).substr(kGatheredFrom);
          tails[k] = std::string_view(block.data() + block.size(), tail.size());
          block.append(tail);
        }
      }
      for (size_t k = 0; k < n; ++k)
        if (wanted[k]) next[k] = chunk(static_cast<std::uint32_t>(k), depth);
    }
    for (const Tie& tie : ties) {
      for (size_t k = tie.begin; k < tie.end; ++k) {
        const std::uint32_t index = keyed[k].index;
        keyed[k].key = depth == 7 || inOrder ? next[index] : chunk(index, depth);
      }
      SortByKey(keyed.data() + tie.begin, scratch.data() + tie.begin, tie.end - tie.begin);
      split(tie.begin, tie.end);
    }
  }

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

void SortSongRows(SongTable& table, int songCount, int column, bool inverted) {
  if (songCount < 2 || column < 0 || column > 2) return;
  std::vector<int> order = ExchangeOrder(KeyRanks(table, songCount, column, inverted));

  // Move each row's texts along the permutation's cycles, one row held aside.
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
    const size_t length = cycle.size();
    const int* at = cycle.data();
    std::move(row(start), row(start) + cols, held.begin());
    for (size_t k = 0; k + 1 < length; ++k) {
      if (k + kAhead < length) Prefetch(row(at[k + kAhead]), cols);
      std::move(row(at[k + 1]), row(at[k + 1]) + cols, row(at[k]));
    }
    std::move(held.begin(), held.end(), row(at[length - 1]));
  }
}

}  // namespace tunevault
