#include "table/rowfilter.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "base/parallelparts.h"
#include "text/loosefind.h"

namespace tunevault {

namespace {

// Folding a row's two texts is heavier work than PartsFor reckons with: a
// thread pays for itself from a few thousand rows on.
int FoldParts(size_t rows) { return PartsFor(rows * 4); }

}  // namespace

void RowFilter::Forget() {
  prepared_ = false;
  folded_.clear();
  folded_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
  query_ = {};
  found_.clear();
}

void RowFilter::Prepare(const CellTexts& table, const std::atomic<bool>* stop) {
  Forget();
  const size_t rows = static_cast<size_t>(std::max(0, table.RowCount() - 2));
  const int parts = FoldParts(rows);
  struct Part {
    std::string folded;
    std::vector<size_t> starts;
  };
  std::vector<Part> done(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    const auto [first, last] = PartRange(rows, parts, part);
    Part& mine = done[static_cast<size_t>(part)];
    mine.starts.reserve(2 * (last - first));
    for (size_t row = first; row < last; ++row) {
      if (stop != nullptr && (row - first) % 4096 == 0 && stop->load(std::memory_order_relaxed)) return;
      for (int col = 0; col < 2; ++col) {
        mine.starts.push_back(mine.folded.size());
        mine.folded += LooseLetters(table.Cell(col, static_cast<int>(row) + 1));
        mine.folded += '\n';
      }
    }
  });
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
  size_t bytes = 0;
  for (const Part& part : done) bytes += part.folded.size();
  folded_.reserve(bytes);
  starts_.reserve(2 * rows + 1);
  for (Part& part : done) {
    const size_t offset = folded_.size();
    for (size_t start : part.starts) starts_.push_back(offset + start);
    folded_ += part.folded;
    part = Part{};
  }
  starts_.push_back(folded_.size());
  prepared_ = true;
}

std::string_view RowFilter::Text(size_t index) const {
  const size_t start = starts_[index];
  return std::string_view(folded_.data() + start, starts_[index + 1] - 1 - start);
}

bool RowFilter::RowMatches(size_t row) const {
  // A text is short: a plain find beats memmem, which sets up tables first.
  return query_.Matches(Text(2 * (row - 1)), Text(2 * (row - 1) + 1));
}

const std::vector<int>& RowFilter::Find(std::string_view text) {
  if (!prepared_) return found_;
  LooseQuery query(text);
  if (query == query_ && !found_.empty()) return found_;
  const bool typedOn = !query_.Empty() && query.Narrows(query_);
  query_ = std::move(query);
  const auto rows = static_cast<size_t>(Entries());
  if (query_.Empty()) {
    found_.resize(rows);
    for (size_t row = 0; row < rows; ++row) found_[row] = static_cast<int>(row) + 1;
  } else if (typedOn && found_.size() <= rows / 4) {
    // Only rows the shorter text found can be found by the longer one; when
    // those are most rows, one scan of the whole block is quicker.
    FindAmong(std::vector<int>(std::move(found_)));
  } else {
    FindAll();
  }
  return found_;
}

void RowFilter::FindAmong(const std::vector<int>& rows) {
  const int parts = PartsFor(rows.size());
  std::vector<std::vector<int>> done(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    const auto [first, last] = PartRange(rows.size(), parts, part);
    std::vector<int>& mine = done[static_cast<size_t>(part)];
    for (size_t i = first; i < last; ++i)
      if (RowMatches(static_cast<size_t>(rows[i]))) mine.push_back(rows[i]);
  });
  found_.clear();
  for (const std::vector<int>& part : done) found_.insert(found_.end(), part.begin(), part.end());
}

void RowFilter::FindAll() {
  const auto rows = static_cast<size_t>(Entries());
  const int parts = PartsFor(rows);
  std::vector<std::vector<int>> done(static_cast<size_t>(parts));
  const char* const block = folded_.data();
  const size_t last = starts_.size() - 1;  // the index of the end
  RunParts(parts, [&](int part) {
    const auto [firstRow, endRow] = PartRange(rows, parts, part);
    std::vector<int>& mine = done[static_cast<size_t>(part)];
    size_t text = 2 * firstRow;  // the text that holds `at`, or one before it
    size_t at = starts_[text];
    const size_t end = starts_[2 * endRow];
    // The longest word is looked for; the others on the rows it is in.
    const std::string& needle = query_.Words().front();
    const bool oneWord = query_.Words().size() == 1;
    while (at < end) {
      const void* hit = memmem(block + at, end - at, needle.data(), needle.size());
      if (hit == nullptr) break;
      const auto where = static_cast<size_t>(static_cast<const char*>(hit) - block);
      // Gallop forward to the text that holds the hit: hits are near one
      // another when many rows match, far apart when few do.
      size_t low = text, step = 1, high = text + 1;
      while (high < last && starts_[high] <= where) {
        low = high;
        step *= 2;
        high = std::min(last, low + step);
      }
      text = static_cast<size_t>(std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(low),
                                                  starts_.begin() + static_cast<std::ptrdiff_t>(high), where) -
                                 starts_.begin()) -
             1;
      if (where + needle.size() < starts_[text + 1]) {
        // Within the text: its row may match; go on at the next row.
        const size_t row = text / 2 + 1;
        if (oneWord || RowMatches(row)) mine.push_back(static_cast<int>(row));
        text = text / 2 * 2 + 2;
        at = starts_[text];
      } else {
        at = where + 1;  // ran over the end of the text
      }
    }
  });
  found_.clear();
  for (const std::vector<int>& part : done) found_.insert(found_.end(), part.begin(), part.end());
}

}  // namespace tunevault
