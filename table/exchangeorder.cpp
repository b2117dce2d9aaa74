#include "table/exchangeorder.h"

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
    if (marked) Build();
  }
  // Position k + 1 counted counts[k] times.
  explicit Fenwick(const int* counts, int n) : tree_(static_cast<size_t>(n) + 1, 0) {
    std::copy(counts, counts + n, tree_.begin() + 1);
    Build();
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
  void Build() {
    tree_[0] = 0;
    for (size_t pos = 1; pos < tree_.size(); ++pos)
      if (const size_t up = pos + (pos & (~pos + 1)); up < tree_.size()) tree_[up] += tree_[pos];
  }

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
  void ReadOut(std::vector<int>& list) {
    list.clear();
    if (size_ <= kSmall) {
      // Carrying the insertions out costs less than placing them.
      for (const auto& [index, row] : inserts_) list.insert(list.begin() + index, row);
    } else if (!ReadOutInGroups(list)) {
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
  // Insertions in a row at one index (each below the one before) or at
  // the next index each (each above it) end next to one another, the first
  // kind reversed, unless later ones come between them; a class whose rows
  // come in runs, as the songs of a folder do, is inserted in a few such
  // groups. With few groups, each is put into the list as a whole piece,
  // splitting the piece it lands in. False when the groups are too many
  // for that to pay.
  bool ReadOutInGroups(std::vector<int>& list) {
    pieces_.clear();
    size_t groups = 0;
    for (size_t k = 0; k < inserts_.size();) {
      size_t end = k + 1;
      const bool reversed = end < inserts_.size() && inserts_[end].first == inserts_[k].first;
      const int step = reversed ? 0 : 1;
      while (end < inserts_.size() && inserts_[end].first == inserts_[end - 1].first + step) ++end;
      if (++groups > kMostGroups) return false;
      Place({k, end - k, reversed}, static_cast<size_t>(inserts_[k].first));
      k = end;
    }
    list.reserve(static_cast<size_t>(size_));
    for (const Piece& piece : pieces_) {
      for (size_t j = 0; j < piece.count; ++j)
        list.push_back(inserts_[piece.reversed ? piece.first + piece.count - 1 - j : piece.first + j].second);
    }
    return true;
  }

  // Insertions inserts_[first, first + count), in the list in that order or
  // reversed.
  struct Piece {
    size_t first, count;
    bool reversed;
  };

  // Puts the piece into the list at position `at`.
  void Place(Piece piece, size_t at) {
    size_t p = 0;
    for (; p < pieces_.size() && at >= pieces_[p].count; ++p) at -= pieces_[p].count;
    if (at > 0) {
      // Splits piece p after its first `at` rows.
      const Piece whole = pieces_[p];
      Piece front{whole.first, at, whole.reversed}, back{whole.first + at, whole.count - at, whole.reversed};
      if (whole.reversed) {
        front.first = whole.first + whole.count - at;
        back.first = whole.first;
      }
      pieces_[p] = front;
      pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(++p), back);
    }
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(p), piece);
  }

  static constexpr int kSmall = 48;
  static constexpr size_t kMostGroups = 32;
  int size_ = 0;
  int cut_ = 0;
  std::vector<std::pair<int, int>> inserts_;  // (index, row)
  std::vector<Piece> pieces_;  // the list being read out, in order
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

// The classes of equal keys, and every count of smaller rows they need.
struct RankClasses {
  std::vector<int> byRank;        // 1-based positions, classes in rank order (PositionsByRank)
  std::vector<int> classBegin;    // c0 of each class: its first index in byRank
  std::vector<int> smallerAbove;  // F(p) of each 1-based position p; [0] unused
  std::vector<int> smallerAtC0;   // F(c0) of each class

  int Count() const { return static_cast<int>(classBegin.size()); }
  // The indices in byRank of class `cls`: [begin, end).
  size_t Begin(int cls) const { return static_cast<size_t>(classBegin[static_cast<size_t>(cls)]); }
  size_t End(int cls) const { return cls + 1 < Count() ? Begin(cls + 1) : byRank.size(); }
};

// Sets F(p) for positions p..end (a run of rows of class `cls`, whose F is
// that of p) from `seen`, which counts the rows of each class above p, and
// counts them in; `next` is the next class whose F(c0) is still to be found,
// which it finds for the classes whose c0 lies in the run.
void CountRun(RankClasses& classes, Fenwick& seen, int p, int end, int cls, int& next) {
  std::vector<int>& smallerAbove = classes.smallerAbove;
  const int smaller = seen.Prefix(cls);
  const int count = classes.Count();
  for (int q = p; q <= end; ++q) {
    smallerAbove[static_cast<size_t>(q)] = smaller;
    if (next < count && classes.classBegin[static_cast<size_t>(next)] == q) {
      // F(c0) counts the run's rows up to c0 too when their class is smaller.
      classes.smallerAtC0[static_cast<size_t>(next)] = seen.Prefix(next) + (cls < next ? q - p + 1 : 0);
      ++next;
    }
  }
  seen.Add(cls + 1, end - p + 1);
}

// ClassesOf for ranks 0..buckets - 1 that are few beside the rows, in
// `parts` parts of the positions: each part counts its rows of each rank,
// from which each part's first place in byRank for each rank follows, and
// each part's tree of classes starts from the counts of the parts before.
RankClasses ClassesOfFewRanks(const std::vector<int>& ranks, size_t buckets, int parts) {
  const size_t n = ranks.size();
  RankClasses classes;
  // before[part * buckets + r]: the rows of rank r in the parts before
  // `part`; past the last part, in all of them.
  std::vector<int> before(static_cast<size_t>(parts + 1) * buckets, 0);
  RunParts(parts, [&](int part) {
    int* counts = before.data() + static_cast<size_t>(part + 1) * buckets;
    for (auto [k, end] = PartRange(n, parts, part); k < end; ++k) ++counts[static_cast<size_t>(ranks[k])];
  });
  for (size_t part = 1; part <= static_cast<size_t>(parts); ++part)
    for (size_t r = 0; r < buckets; ++r) before[part * buckets + r] += before[(part - 1) * buckets + r];
  const int* total = before.data() + static_cast<size_t>(parts) * buckets;
  std::vector<int> classOf(buckets, -1);
  int begin = 0;
  for (size_t r = 0; r < buckets; ++r) {
    if (total[r] == 0) continue;
    classOf[r] = classes.Count();
    classes.classBegin.push_back(begin);
    begin += total[r];
  }
  const int count = classes.Count();
  classes.smallerAtC0.assign(static_cast<size_t>(count), 0);
  classes.byRank.resize(n);
  classes.smallerAbove.resize(n + 1);
  RunParts(parts, [&](int part) {
    const int* seenBefore = before.data() + static_cast<size_t>(part) * buckets;
    // Where this part's rows of each rank go in byRank.
    std::vector<int> at(buckets, 0);
    std::vector<int> seenClasses(static_cast<size_t>(count), 0);
    for (size_t r = 0; r < buckets; ++r) {
      if (classOf[r] < 0) continue;
      at[r] = classes.classBegin[static_cast<size_t>(classOf[r])] + seenBefore[r];
      seenClasses[static_cast<size_t>(classOf[r])] = seenBefore[r];
    }
    const auto [first, end] = PartRange(n, parts, part);
    for (size_t k = first; k < end; ++k) classes.byRank[static_cast<size_t>(at[static_cast<size_t>(ranks[k])]++)] = static_cast<int>(k) + 1;
    Fenwick seen(seenClasses.data(), count);
    // The first class whose c0 lies in this part's positions first + 1..end
    // (class 0's c0 is 0, and its F(c0) 0).
    int next = static_cast<int>(std::upper_bound(classes.classBegin.begin(), classes.classBegin.end(), static_cast<int>(first)) -
                                classes.classBegin.begin());
    for (size_t k = first; k < end;) {
      const int cls = classOf[static_cast<size_t>(ranks[k])];
      size_t last = k;
      while (last + 1 < end && ranks[last + 1] == ranks[k]) ++last;
      CountRun(classes, seen, static_cast<int>(k) + 1, static_cast<int>(last) + 1, cls, next);
      k = last + 1;
    }
  });
  return classes;
}

// Finds the classes and their counts in one sweep down the positions over a
// tree of classes: far fewer classes than rows in a real table, so the tree
// stays in cache. With few classes beside the rows, the positions are
// swept in parts on threads of their own.
RankClasses ClassesOf(const std::vector<int>& ranks, int threads) {
  if (!ranks.empty()) {
    const auto [low, high] = std::minmax_element(ranks.begin(), ranks.end());
    const size_t buckets = static_cast<size_t>(*high) + 1;
    const int parts = threads > 0 ? threads : PartsFor(ranks.size());
    if (*low >= 0 && parts > 1 && buckets * static_cast<size_t>(parts) <= ranks.size() / 8)
      return ClassesOfFewRanks(ranks, buckets, parts);
  }
  RankClasses classes;
  classes.byRank = PositionsByRank(ranks);
  const std::vector<int>& byRank = classes.byRank;
  auto rankAt = [&](int pos) { return ranks[static_cast<size_t>(pos - 1)]; };
  std::vector<int>& smallerAbove = classes.smallerAbove;
  smallerAbove.resize(ranks.size() + 1);  // first the class of each position, then F
  for (size_t k = 0; k < byRank.size(); ++k) {
    if (k == 0 || rankAt(byRank[k]) != rankAt(byRank[k - 1])) classes.classBegin.push_back(static_cast<int>(k));
    smallerAbove[static_cast<size_t>(byRank[k])] = classes.Count() - 1;
  }
  const int count = classes.Count();
  classes.smallerAtC0.assign(static_cast<size_t>(count), 0);
  Fenwick seen(count);
  int next = 1;  // class 0 has c0 = 0 and F(0) = 0
  // Rows of one class that follow each other share F: a row adds to the
  // count of its own class only, which no row of that class counts. So F
  // is looked up once a run, as rows of one artist come in runs.
  const int n = static_cast<int>(ranks.size());
  for (int p = 1; p <= n;) {
    const int cls = smallerAbove[static_cast<size_t>(p)];
    int end = p;  // the run is p..end
    while (end < n && smallerAbove[static_cast<size_t>(end) + 1] == cls) ++end;
    CountRun(classes, seen, p, end, cls, next);
    p = end + 1;
  }
  return classes;
}

// Settles class after class into `result`, each on its own: the positions
// c0+1..c0+c1 of class v get the original positions of the rows that end
// there. One settler serves the classes of one part, so that their many
// small rings allocate nothing.
class ClassSettler {
 public:
  ClassSettler(const std::vector<int>& ranks, const RankClasses& classes, std::vector<int>& result)
      : ranks_(ranks), classes_(classes), result_(result) {}

  void Settle(int cls) {
    const size_t begin = classes_.Begin(cls);
    const int c0 = static_cast<int>(begin);
    Replay(begin, classes_.End(cls), c0, c0 - classes_.smallerAtC0[static_cast<size_t>(cls)]);
    Place(c0, static_cast<int>(classes_.End(cls) - begin), RankAt(classes_.byRank[begin]));
  }

 private:
  int RankAt(int pos) const { return ranks_[static_cast<size_t>(pos - 1)]; }
  // F of the row at index k of byRank.
  int Smaller(size_t k) const {
    return classes_.smallerAbove[static_cast<size_t>(classes_.byRank[k])];
  }

  // Builds the class's ring Q in `ring_` from its rows byRank[begin..end),
  // c0 its first index and d the D of the class. The rows come in ascending
  // position: first those at or above c0, whose front-event indices p - F(p)
  // rise, then those below it, whose g = c0 - F(p) falls down to the initial
  // block (g = 0). So both kinds of event come in order of index without
  // sorting: fronts read forwards, absorbed rows backwards, which also puts
  // the highest position first within one index.
  void Replay(size_t begin, size_t end, int c0, long long d) {
    const std::vector<int>& byRank = classes_.byRank;
    size_t split = begin;
    while (split < end && byRank[split] <= c0) ++split;
    size_t block = end;
    while (block > split && c0 == Smaller(block - 1)) --block;
    ring_.Clear();
    for (size_t k = block; k < end; ++k) ring_.Append(byRank[k]);  // in ascending position, cut 0

    long long kcur = 0;
    size_t front = begin;
    size_t absorbed = block;  // the rows absorbed next are below it
    while (front < split || absorbed > split) {
      const int frontIndex = front < split ? byRank[front] - Smaller(front) : INT_MAX;
      const int absorbedIndex = absorbed > split ? c0 - Smaller(absorbed - 1) : INT_MAX;
      const int kk = std::min(frontIndex, absorbedIndex);
      if (frontIndex == kk) {
        ring_.Rotate(kk - 1 - kcur);
        ring_.Insert(byRank[front++]);
      } else {
        ring_.Rotate(kk - kcur);
      }
      for (; absorbed > split && c0 - Smaller(absorbed - 1) == kk; --absorbed) ring_.Insert(byRank[absorbed - 1]);
      kcur = kk;
    }
    ring_.Rotate(d - kcur);
  }

  // Fills positions c0+1..c0+c1, of class v, from the ring: from its bottom
  // where the original rank at that position is <= v, from its top otherwise.
  void Place(int c0, int c1, int v) {
    ring_.ReadOut(q_);
    size_t bottom = 0;
    size_t top = q_.size();
    for (int i = c0 + 1; i <= c0 + c1; ++i) {
      const int row = RankAt(i) <= v ? q_[bottom++] : q_[--top];
      result_[static_cast<size_t>(i - 1)] = row - 1;
    }
  }

  const std::vector<int>& ranks_;
  const RankClasses& classes_;
  std::vector<int>& result_;
  Ring ring_;
  std::vector<int> q_;  // the class's ring, read out
};

}  // namespace

std::vector<int> ExchangeOrder(const std::vector<int>& ranks, int threads) {
  std::vector<int> result(ranks.size());
  if (ranks.empty()) return result;
  const RankClasses classes = ClassesOf(ranks, threads);
  // With those counts each class is settled on its own, so the classes are
  // shared out in parts of about equal numbers of rows.
  const int count = classes.Count();
  const int parts = std::min(threads > 0 ? threads : PartsFor(ranks.size()), count);
  const std::vector<size_t> partClass = PartFirstGroups(ranks.size(), static_cast<size_t>(count), parts, [&](size_t cls) {
    return classes.End(static_cast<int>(cls)) - classes.Begin(static_cast<int>(cls));
  });
  RunParts(parts, [&](int part) {
    ClassSettler settler(ranks, classes, result);
    for (size_t cls = partClass[static_cast<size_t>(part)]; cls < partClass[static_cast<size_t>(part) + 1]; ++cls)
      settler.Settle(static_cast<int>(cls));
  });
  return result;
}

}  // namespace tunevault
