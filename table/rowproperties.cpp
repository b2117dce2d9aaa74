/*
 * Stores each row as a fixed-size record and its texts in blocks of characters that are added to
 * but not moved or freed while the object lives. Add narrows the numbers and files the texts
 * through KeepText; Get widens them again and points its views into the blocks. Reorder and
 * Truncate touch the records alone, so text numbers, views and the keys of problems_ stay valid
 * through both.
 */
#include "table/rowproperties.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tunevault {

namespace {

// The least size of a text block; a longer text gets a block of its own length.
constexpr size_t kBlockBytes = size_t{1} << 16;

}  // namespace

AudioProperties PropertiesView::Copy() const {
  AudioProperties properties;
  properties.codec = codec;
  properties.lossless = lossless;
  properties.bits = bits;
  properties.bitrate = bitrate;
  properties.sampleRate = sampleRate;
  properties.durationMs = durationMs;
  properties.track = track;
  // The texts are copied into strings here, so the result may outlive the rows.
  properties.album = album;
  properties.problem = problem;
  return properties;
}

PropertiesView ViewOf(const AudioProperties& properties) {
  PropertiesView view;
  view.codec = properties.codec;
  view.lossless = properties.lossless;
  view.bits = properties.bits;
  view.bitrate = properties.bitrate;
  view.sampleRate = properties.sampleRate;
  view.durationMs = properties.durationMs;
  view.track = properties.track;
  // Points into the caller's strings: the view of a temporary must not be kept past the expression
  // that made it.
  view.album = properties.album;
  view.problem = properties.problem;
  return view;
}

// Returns the text's index plus one, leaving 0 to mean no text. Add calls it only with texts that
// are not empty.
uint32_t RowProperties::KeepText(std::string_view text) {
  // What is left of the old block is given up: with 100 bytes left, a text of 150 starts a new
  // block.
  if (text.size() > left_) {
    const size_t size = std::max(kBlockBytes, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
  }
  std::memcpy(next_, text.data(), text.size());
  texts_.emplace_back(next_, text.size());
  next_ += text.size();
  left_ -= text.size();
  return static_cast<uint32_t>(texts_.size());
}

void RowProperties::Add(const AudioProperties& properties) {
  Packed packed;
  packed.bitrate = properties.bitrate;
  packed.sampleRate = properties.sampleRate;
  // -1, the unknown length, passes unchanged.
  packed.durationMs = static_cast<int32_t>(
      std::clamp<int64_t>(properties.durationMs, -1, std::numeric_limits<int32_t>::max()));
  packed.track = static_cast<uint16_t>(std::min<uint32_t>(properties.track, 0xFFFF));
  packed.codec = properties.codec;
  // The depth is capped at 127 so that it cannot reach the lossless bit: 24 bits lossless gives
  // 0x98.
  packed.flags = static_cast<uint8_t>(std::min<unsigned int>(properties.bits, 0x7F) | (properties.lossless ? 0x80 : 0));
  if (!properties.album.empty()) {
    // A row without an album leaves lastAlbum_ alone, so the next row can still share the text
    // from before it.
    if (lastAlbum_ == 0 || texts_[lastAlbum_ - 1] != properties.album) lastAlbum_ = KeepText(properties.album);
    packed.album = lastAlbum_;
  }
  if (!properties.problem.empty()) {
    const auto known = problems_.find(properties.problem);
    if (known != problems_.end()) {
      packed.problem = known->second;
    } else {
      packed.problem = KeepText(properties.problem);
      // The key must be the kept text, not the caller's string, which may be gone by the next
      // lookup.
      problems_.emplace(texts_[packed.problem - 1], packed.problem);
    }
  }
  rows_.push_back(packed);
}

PropertiesView RowProperties::Get(size_t row) const {
  // `row` is not checked and must be below size().
  const Packed& packed = rows_[row];
  PropertiesView view;
  view.codec = packed.codec;
  view.lossless = (packed.flags & 0x80) != 0;
  view.bits = packed.flags & 0x7F;
  view.bitrate = packed.bitrate;
  view.sampleRate = packed.sampleRate;
  view.durationMs = packed.durationMs;
  view.track = packed.track;
  if (packed.album != 0) view.album = texts_[packed.album - 1];
  if (packed.problem != 0) view.problem = texts_[packed.problem - 1];
  return view;
}

void RowProperties::Reorder(const std::vector<int>& order) {
  std::vector<Packed> sorted(rows_.size());
  // `order` holds each row from 0 to size() - 1 once: {2, 0, 1} brings old row 2 to the front.
  for (size_t k = 0; k < order.size(); ++k) sorted[k] = rows_[static_cast<size_t>(order[k])];
  rows_.swap(sorted);
}

void RowProperties::Truncate(size_t count) {
  // The check keeps a larger count from adding blank rows. Texts of dropped rows stay, and a later
  // Add may share them.
  if (count < rows_.size()) rows_.resize(count);
}

}  // namespace tunevault
