#include "table/sortsongs.h"

#include <algorithm>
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
  explicit Fenwick(int n) : tree_(static_cast<size_t>(n) + 1, 0) {}
  void Add(int pos, int delta) {
    for (; pos < static_cast<int>(tree_.size()); pos += pos & -pos) tree_[static_cast<size_t>(pos)] += delta;
  }
  int Prefix(int pos) const {
    int sum = 0;
    for (; pos > 0; pos -= pos & -pos) sum += tree_[static_cast<size_t>(pos)];
    return sum;
  }
  // The smallest position whose prefix count reaches k (1 <= k <= total).
  int FindKth(int k) const {
    int pos = 0;
    int step = 1;
    while (step * 2 < static_cast<int>(tree_.size())) step *= 2;
    for (; step > 0; step /= 2) {
      const int next = pos + step;
      if (next < static_cast<int>(tree_.size()) && tree_[static_cast<size_t>(next)] < k) {
        pos = next;
        k -= tree_[static_cast<size_t>(next)];
      }
    }
    return pos + 1;
  }

 private:
  std::vector<int> tree_;
};

// The ring of one class, built by recording its insertions and placing them
// afterwards, so each insertion costs O(log n) however the cut moves.
class Ring {
 public:
  void Rotate(long long r) {
    if (size_ == 0) return;
    cut_ = static_cast<int>(((cut_ - r) % size_ + size_) % size_);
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
  std::vector<int> ReadOut() const {
    std::vector<int> list(static_cast<size_t>(size_));
    // The last insertion's index is final; earlier ones take the free slot of
    // their index among those later insertions left free.
    Fenwick free(size_);
    for (int slot = 1; slot <= size_; ++slot) free.Add(slot, 1);
    for (size_t k = inserts_.size(); k-- > 0;) {
      const int slot = free.FindKth(inserts_[k].first + 1);
      free.Add(slot, -1);
      list[static_cast<size_t>(slot - 1)] = inserts_[k].second;
    }
    std::rotate(list.begin(), list.begin() + cut_, list.end());
    return list;
  }

 private:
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

}  // namespace

std::vector<int> ExchangeOrder(const std::vector<int>& ranks) {
  const int n = static_cast<int>(ranks.size());
  std::vector<int> result(ranks.size());
  if (n == 0) return result;

  // Positions of each rank class, ascending within it, classes in rank order.
  std::vector<int> byRank = PositionsByRank(ranks);
  auto rankAt = [&](int pos) { return ranks[static_cast<size_t>(pos - 1)]; };

  Fenwick smaller(n);
  std::vector<int> front(static_cast<size_t>(n) + 1, 0);  // row of the front event at an index, 0 = none
  std::vector<std::pair<int, int>> absorbed;              // (index, row)
  std::vector<int> indices;
  int c0 = 0;
  for (size_t begin = 0; begin < byRank.size();) {
    const int v = rankAt(byRank[begin]);
    size_t end = begin;
    while (end < byRank.size() && rankAt(byRank[end]) == v) ++end;
    const int c1 = static_cast<int>(end - begin);
    const int fc0 = smaller.Prefix(c0);
    const long long d = c0 - fc0;

    Ring ring;
    absorbed.clear();
    indices.clear();
    for (size_t k = begin; k < end; ++k) {
      const int p = byRank[k];
      const int fp = smaller.Prefix(p);
      if (p <= c0) {
        const int index = p - fp;
        front[static_cast<size_t>(index)] = p;
        indices.push_back(index);
      } else if (const int g = c0 - fp; g == 0) {
        ring.Append(p);  // the initial block, in ascending position, cut 0
      } else {
        absorbed.push_back({g, p});
        indices.push_back(g);
      }
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // Rows absorbed at one index enter highest position first.
    std::sort(absorbed.begin(), absorbed.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });

    long long kcur = 0;
    size_t next = 0;
    for (int kk : indices) {
      const int row = front[static_cast<size_t>(kk)];
      if (row != 0) {
        ring.Rotate(kk - 1 - kcur);
        ring.Insert(row);
        front[static_cast<size_t>(kk)] = 0;
      } else {
        ring.Rotate(kk - kcur);
      }
      for (; next < absorbed.size() && absorbed[next].first == kk; ++next) ring.Insert(absorbed[next].second);
      kcur = kk;
    }
    ring.Rotate(d - kcur);

    const std::vector<int> q = ring.ReadOut();
    size_t bottom = 0;
    size_t top = q.size();
    for (int i = c0 + 1; i <= c0 + c1; ++i) {
      const int row = rankAt(i) <= v ? q[bottom++] : q[--top];
      result[static_cast<size_t>(i - 1)] = row - 1;
    }

    for (size_t k = begin; k < end; ++k) smaller.Add(byRank[k], 1);
    c0 += c1;
    begin = end;
  }
  return result;
}

std::vector<int> KeyRanks(const SongTable& table, int songCount, int column, bool inverted) {
  const size_t n = songCount > 0 ? static_cast<size_t>(songCount) : 0;
  std::vector<std::string_view> texts(n);
  for (size_t k = 0; k < n; ++k) texts[k] = table.CellText(column, static_cast<int>(k) + 1);
  return KeyRanks(texts, column, inverted);
}

std::vector<int> KeyRanks(const std::vector<std::string_view>& texts, int column, bool inverted) {
  const size_t n = texts.size();
  // Sorting (prefix, row) pairs keeps most comparisons in one cache line;
  // only rows with equal prefixes read their texts again.
  struct Keyed {
    std::uint64_t prefix;
    int row;
  };
  std::vector<Keyed> keyed(n);
  for (size_t k = 0; k < n; ++k) keyed[k] = {SortKeyPrefix(column, texts[k]), static_cast<int>(k)};
  auto compare = [&](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    return CompareSortKey(column, texts[static_cast<size_t>(a.row)], texts[static_cast<size_t>(b.row)]);
  };
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return compare(a, b) < 0; });
  std::vector<int> ranks(n);
  int rank = 0;
  for (size_t k = 0; k < n; ++k) {
    if (k > 0 && compare(keyed[k - 1], keyed[k]) != 0) ++rank;
    ranks[static_cast<size_t>(keyed[k].row)] = rank;
  }
  if (inverted)
    for (int& r : ranks) r = rank - r;
  return ranks;
}

void SortSongRows(SongTable& table, int songCount, int column, bool inverted) {
  if (songCount < 2 || column < 0 || column > 2) return;
  const std::vector<int> order = ExchangeOrder(KeyRanks(table, songCount, column, inverted));

  // Move each row's texts along the permutation's cycles, one row held aside.
  const int cols = table.ColCount();
  std::string* first = table.RowCells(songCount);  // gives every entry row storage at once
  first = table.RowCells(0);
  auto row = [&](int pos) { return first + static_cast<ptrdiff_t>(pos + 1) * cols; };
  std::vector<std::string> held(static_cast<size_t>(cols));
  std::vector<bool> done(order.size(), false);
  for (int start = 0; start < songCount; ++start) {
    if (done[static_cast<size_t>(start)] || order[static_cast<size_t>(start)] == start) continue;
    std::move(row(start), row(start) + cols, held.begin());
    int pos = start;
    while (true) {
      done[static_cast<size_t>(pos)] = true;
      const int src = order[static_cast<size_t>(pos)];
      if (src == start) {
        std::move(held.begin(), held.end(), row(pos));
        break;
      }
      std::move(row(src), row(src) + cols, row(pos));
      pos = src;
    }
  }
}

}  // namespace tunevault
