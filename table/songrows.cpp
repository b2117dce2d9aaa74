#include "table/songrows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "table/sortsongs.h"
#include "text/megabytetext.h"

namespace tunevault {

namespace {

constexpr size_t kBlockSize = size_t{1} << 20;

// Puts the values in the order `order` gives: order[k] is the position,
// before, of the value that ends at position k.
template <class T>
void Reorder(std::vector<T>& values, const std::vector<int>& order) {
  std::vector<T> sorted(values.size());
  for (size_t k = 0; k < order.size(); ++k) sorted[k] = values[static_cast<size_t>(order[k])];
  values.swap(sorted);
}

}  // namespace

std::string_view SongRows::Store::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    // A text longer than a block gets a block of its own.
    const size_t size = std::max(kBlockSize, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
  }
  std::memcpy(next_, text.data(), text.size());
  const std::string_view kept(next_, text.size());
  next_ += text.size();
  left_ -= text.size();
  return kept;
}

void SongRows::Add(std::string_view artist, std::string_view song, int64_t bytes) {
  artists_.push_back(!artists_.empty() && artists_.back() == artist ? artists_.back() : store_.Keep(artist));
  songs_.push_back(store_.Keep(song));
  bytes_.push_back(bytes);
}

void SongRows::Add(std::string_view artist, std::string_view song, int64_t bytes, std::string_view folder,
                   std::string_view name) {
  Add(artist, song, bytes);
  folders_.push_back(!folders_.empty() && folders_.back() == folder ? folders_.back() : store_.Keep(folder));
  names_.push_back(store_.Keep(name));
}

void SongRows::Truncate(size_t count) {
  if (count >= size()) return;
  artists_.resize(count);
  songs_.resize(count);
  bytes_.resize(count);
  if (HasFiles()) {
    folders_.resize(count);
    names_.resize(count);
  }
  properties_.Truncate(count);
}

void SongRows::Sort(int column, bool inverted) {
  if (size() < 2 || column < 0 || column > 2) return;
  std::vector<int> order;
  if (column == 2) {
    // The size texts, as the table would hold them, only while ranking.
    Store texts;
    std::vector<std::string_view> sizes(size());
    for (size_t row = 0; row < size(); ++row) sizes[row] = texts.Keep(MegabyteText(bytes_[row]));
    order = ExchangeOrder(KeyRanks(sizes, column, inverted));
  } else {
    order = ExchangeOrder(KeyRanks(column == 0 ? artists_ : songs_, column, inverted));
  }
  Reorder(artists_, order);
  Reorder(songs_, order);
  Reorder(bytes_, order);
  if (HasFiles()) {
    Reorder(folders_, order);
    Reorder(names_, order);
  }
  if (HasProperties()) properties_.Reorder(order);
}

}  // namespace tunevault
