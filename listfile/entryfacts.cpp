/*
 * Turns the text fields of export records into typed facts, one record at a time. AddRecord reads
 * its values by position in the order FieldNames gives, so the two must change together. Sizes
 * grow with each record while properties may stop short; AddRecord and Kept pad the gap with
 * defaults, so one index serves both.
 */
#include "listfile/entryfacts.h"

#include <charconv>

#include "listfile/songexport.h"

namespace tunevault {

namespace {

// A whole number of the text, or `none`.
template <typename Number>
Number NumberOf(std::string_view text, Number none) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must take up the whole text: "320k" gives `none`, and so does a value out of
  // Number's range, such as 256 for uint8_t.
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : none;
}

}  // namespace

int64_t DurationMsOf(std::string_view text) {
  const size_t dot = text.find('.');
  const int64_t seconds = NumberOf<int64_t>(text.substr(0, dot), -1);
  if (seconds < 0) return -1;
  if (dot == std::string_view::npos) return seconds * 1000;
  const std::string_view decimals = text.substr(dot + 1);
  if (decimals.empty() || decimals.size() > 3) return -1;
  int64_t ms = NumberOf<int64_t>(decimals, -1);
  if (ms < 0) return -1;
  // Scales by the digits written: "215.04" reads 4 from "04", one step makes it 40, and the result
  // is 215040.
  for (size_t i = decimals.size(); i < 3; ++i) ms *= 10;
  return seconds * 1000 + ms;
}

const std::vector<std::string_view>& EntryFacts::FieldNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> fields{"size"};
    for (const std::string_view name : PropertyFieldNames()) fields.push_back(name);
    return fields;
  }();
  return names;
}

void EntryFacts::AddRecord(std::span<const std::string_view> values) {
  bytes.push_back(NumberOf<int64_t>(values[0], -1));
  // codec, lossless, bitrate, samplerate, bits, duration, album, track,
  // problem, as the export writes them.
  // An export without the properties' fields costs no more than its sizes.
  bool any = false;
  for (size_t i = 1; i < values.size(); ++i) any = any || !values[i].empty();
  // Leaves properties short. If only the third record has any, bytes then holds 3, so two defaults
  // go in first and its own land at index 2.
  if (!any) return;
  while (properties.size() + 1 < bytes.size()) properties.Add(AudioProperties());
  AudioProperties p;
  p.codec = AudioCodecNamed(values[1]);
  p.lossless = values[2] == "1" || values[2] == "true";
  p.bitrate = NumberOf<uint32_t>(values[3], 0);
  p.sampleRate = NumberOf<uint32_t>(values[4], 0);
  p.bits = NumberOf<uint8_t>(values[5], 0);
  p.durationMs = DurationMsOf(values[6]);
  p.album = values[7];
  p.track = NumberOf<uint32_t>(values[8], 0);
  p.problem = values[9];
  properties.Add(p);
}

EntryFacts EntryFacts::Kept(const std::vector<bool>& keep) const {
  EntryFacts kept;
  kept.hasBytes = hasBytes;
  kept.hasProperties = hasProperties;
  for (size_t i = 0; i < keep.size() && i < size(); ++i) {
    if (!keep[i]) continue;
    kept.bytes.push_back(bytes[i]);
    // Kept entries past the last properties add nothing, so the result may end short too.
    if (i < properties.size()) {
      while (kept.properties.size() + 1 < kept.bytes.size()) kept.properties.Add(AudioProperties());
      kept.properties.Add(properties.Get(i).Copy());
    }
  }
  return kept;
}

}  // namespace tunevault
