#include "table/sortsongs.h"

#include <optional>

#include "table/listcolumns.h"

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
#include <vector>

#include "base/parallelparts.h"
#include "text/sortcompare.h"

namespace tunevault {
namespace {

// Asks for the cache lines of a row of `cols` texts ahead of its use. A plain
// function, as GCC 12 left the hint out when it stood in a lambda.
void Prefetch(const std::string* cells, int cols) {
  const auto* bytes = reinterpret_cast<const char*>(cells);
  for (size_t offset = 0; offset < sizeof(std::string) * static_cast<size_t>(cols); offset += 64)
    __builtin_prefetch(bytes + offset);
}

// Reads the cycle of `order` through `start` into `cycle`, from `start` on,
// and marks each of its positions moved by pointing it at itself.
void ReadCycle(std::vector<int>& order, int start, std::vector<int>& cycle) {
  cycle.clear();
  int pos = start;
  do {
    cycle.push_back(pos);
    pos = std::exchange(order[static_cast<size_t>(pos)], pos);
  } while (pos != start);
}

// The table's entry rows as the cycle moves see them: position pos is the
// `cols` texts of table row pos + 1, `first` being row 0's.
struct CycleRows {
  std::string* first;
  int cols;

  std::string* Row(int pos) const { return first + static_cast<ptrdiff_t>(pos + 1) * cols; }

  // Moves the row at position `pos` aside into `into`.
  void Hold(int pos, std::vector<std::string>& into) const {
    std::move(Row(pos), Row(pos) + cols, into.begin());
  }

  // Gives each of at[begin..end - 1) the row of the position after it, and
  // at[end - 1] the texts of `last`.
  void MoveAlong(const int* at, size_t begin, size_t end, std::vector<std::string>& last) const {
    constexpr size_t kAhead = 8;
    for (size_t k = begin; k + 1 < end; ++k) {
      if (k + kAhead < end) Prefetch(Row(at[k + kAhead]), cols);
      std::move(Row(at[k + 1]), Row(at[k + 1]) + cols, Row(at[k]));
    }
    std::move(last.begin(), last.end(), Row(at[end - 1]));
  }
};

// Moves the rows along one cycle: position cycle[k] takes the row from
// cycle[k + 1], the last the first. A long cycle is cut into segments, moved
// on threads of their own: the first row of each is held aside beforehand,
// for the segment before it to take at its end. `held` (one row wide) and
// `holds` are scratch kept across cycles.
void MoveCycle(const CycleRows& rows, const std::vector<int>& cycle, int threads,
               std::vector<std::string>& held, std::vector<std::vector<std::string>>& holds) {
  const size_t length = cycle.size();
  const int* at = cycle.data();
  const int parts =
      static_cast<int>(std::clamp<size_t>(threads > 0 ? threads : PartsFor(length), 1, length / 2));
  if (holds.size() < static_cast<size_t>(parts)) holds.resize(static_cast<size_t>(parts), held);
  if (parts == 1) {
    rows.Hold(at[0], held);
    rows.MoveAlong(at, 0, length, held);
    return;
  }
  for (int part = 0; part < parts; ++part)
    rows.Hold(at[PartRange(length, parts, part).first], holds[static_cast<size_t>(part)]);
  RunParts(parts, [&](int part) {
    const auto [begin, end] = PartRange(length, parts, part);
    rows.MoveAlong(at, begin, end, holds[static_cast<size_t>(part + 1 < parts ? part + 1 : 0)]);
  });
}

}  // namespace

void SortSongRows(SongTable& table, int songCount, int column, bool inverted, int threads) {
  if (const std::optional<ListColumn> optional = ListColumnOfKey(column))
    return SortByListColumn(table, songCount, *optional, inverted);
  if (songCount < 2 || column < 0 || column > 2) return;
  std::vector<int> order = ExchangeOrder(KeyRanks(table, songCount, column, inverted, threads), threads);

  // Move each row's texts along the permutation's cycles, a row held aside.
  // Each cycle is first read out of `order` alone, and only then are its rows
  // moved: the rows lie all over memory, and with the positions known in
  // advance their fetches overlap instead of each waiting for the one before.
  const int cols = table.ColCount();
  table.RowCells(songCount);  // gives every entry row storage at once
  const CycleRows rows{table.RowCells(0), cols};
  std::vector<std::string> held(static_cast<size_t>(cols));
  std::vector<std::vector<std::string>> holds;  // of a cycle cut into segments, the first row of each
  std::vector<int> cycle;
  cycle.reserve(order.size());
  for (int start = 0; start < songCount; ++start) {
    if (order[static_cast<size_t>(start)] == start) continue;
    ReadCycle(order, start, cycle);
    MoveCycle(rows, cycle, threads, held, holds);
  }
}

}  // namespace tunevault
