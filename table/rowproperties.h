// RowProperties: the audio properties of a list's rows (tags/audioproperties.h),
// packed for lists of millions of songs.
//
// A row's numbers take 24 bytes; its album and its problem are kept as
// texts once, a row naming them by number: an album equal to that of the
// row added before is the same text, as the songs of one album mostly
// follow each other, and each problem text is kept once however many rows
// have it. Rows are numbered from 0 in the order they were added until
// Reorder puts them in another; Get gives a row back as it was added,
// except that a length is kept to the millisecond up to 24 days and a
// bitrate, a sample rate or a track number past what their words hold are
// kept as the most they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tags/audioproperties.h"

namespace tunevault {

// A row's properties, its texts valid while the rows live.
struct PropertiesView {
  AudioCodec codec = AudioCodec::kUnknown;
  bool lossless = false;
  uint8_t bits = 0;
  uint32_t bitrate = 0;     // kbit/s
  uint32_t sampleRate = 0;  // Hz
  int64_t durationMs = -1;
  uint32_t track = 0;
  std::string_view album, problem;

  AudioProperties Copy() const;
};

// A view of the properties, valid while they live.
PropertiesView ViewOf(const AudioProperties& properties);

class RowProperties {
 public:
  size_t size() const { return rows_.size(); }
  void Add(const AudioProperties& properties);
  PropertiesView Get(size_t row) const;

  // Puts the rows in the order `order` gives: order[k] is the row, before,
  // that becomes row k.
  void Reorder(const std::vector<int>& order);
  // Keeps the first `count` rows.
  void Truncate(size_t count);

 private:
  struct Packed {
    uint32_t bitrate = 0;
    uint32_t sampleRate = 0;
    int32_t durationMs = -1;
    uint32_t album = 0;    // 0: none, else 1 + index in texts_
    uint32_t problem = 0;  // the same
    uint16_t track = 0;
    AudioCodec codec = AudioCodec::kUnknown;
    uint8_t flags = 0;  // bits: the depth in 0..6 (0: none), 7 lossless
  };
  static_assert(sizeof(Packed) == 24);

  uint32_t KeepText(std::string_view text);

  std::vector<Packed> rows_;
  std::vector<std::string_view> texts_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t left_ = 0;
  char* next_ = nullptr;
  uint32_t lastAlbum_ = 0;
  std::unordered_map<std::string_view, uint32_t> problems_;
};

}  // namespace tunevault
