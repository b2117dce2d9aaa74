// EntryFacts: what an export of a scan (listfile/songexport.h) tells of each
// entry's file beside its names, read back with the list: the file's size
// and the audio properties a tags scan read (codec, lossless, bitrate,
// samplerate, bits, duration, album, track, problem).
//
// One value a list entry, in the list's order. A list read from an export
// without a size field has no sizes, one without any of the properties'
// fields no properties; a list read from any other shape (an aligned list,
// a playlist, a plain list) has neither, and no EntryFacts at all.
// AddRecord reads a record's fields as the export wrote them, an empty one
// as not known; what does not read as its field's kind (a bitrate that is
// no number, a codec of another name) reads as not known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "table/rowproperties.h"

namespace tunevault {

struct EntryFacts {
  std::vector<int64_t> bytes;  // -1: not known
  // Up to the last entry whose record gave any; PropertiesOf for the others.
  RowProperties properties;
  bool hasBytes = false, hasProperties = false;

  size_t size() const { return bytes.size(); }
  // Entry `index`'s properties; none for an entry whose record gave none.
  PropertiesView PropertiesOf(size_t index) const {
    return index < properties.size() ? properties.Get(index) : PropertiesView();
  }

  // The names of the fields an export's records give them in: "size", then
  // the properties' (PropertyFieldNames, listfile/songexport.h).
  static const std::vector<std::string_view>& FieldNames();
  // Takes one record's values of FieldNames() (empty where the record has
  // none).
  void AddRecord(std::span<const std::string_view> values);
  // Keeps the facts of the entries whose flag is set, in order.
  EntryFacts Kept(const std::vector<bool>& keep) const;
};

// A field's text as a length in milliseconds: "215.040" (seconds, at most
// three decimals) gives 215040; -1 for an empty or other text.
int64_t DurationMsOf(std::string_view text);

}  // namespace tunevault
