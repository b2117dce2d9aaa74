#include "tags/xiphnames.h"

#include <taglib/tstring.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tunevault::tagread {

bool FileRange::Read(unsigned int count, std::string& bytes) {
  while (count > 0 && at_ < end_) {
    // Peek shows nothing for more than 4096 bytes, so a read of 10000 goes as 4096, 4096 and 1808.
    const unsigned int take = static_cast<unsigned int>(std::min<long>({count, 4096, end_ - at_}));
    const std::string_view part = file_.Peek(at_, take);
    bytes.append(part);
    at_ += static_cast<long>(part.size());
    count -= static_cast<unsigned int>(part.size());
    if (part.size() < take) return false;
  }
  return count == 0;
}

bool FileRange::Skip(unsigned long count) {
  // Compared with what is left before adding, so a huge declared length cannot overflow at_.
  if (count > static_cast<unsigned long>(std::max(0L, end_ - at_))) {
    at_ = end_;
    return false;
  }
  at_ += static_cast<long>(count);
  return true;
}

namespace {

enum class XiphKey { kOther, kArtist, kTitle, kAlbum, kTrack };

// Reads the next field, as far as it is wanted: its length, then its first
// bytes, which tell its key ("ARTIST=" is the longest key looked for, or
// "TRACKNUMBER=" with the extras). A field of a key looked for that is no
// larger than kMaxTextBytes is read whole into `bytes`, its value from
// `valueAt` on; any other is skipped and comes back as kOther. False where
// the source ends first.
bool ReadField(ByteSource& source, bool extras, std::string& bytes, XiphKey& key, size_t& valueAt) {
  bytes.clear();
  if (!source.Read(4, bytes)) return false;
  const unsigned int length = LittleEndian32(bytes);
  const unsigned int peek = std::min(length, extras ? 12u : 7u);
  bytes.clear();
  if (!source.Read(peek, bytes)) return false;
  const size_t separator = bytes.find('=');
  const std::string_view name = std::string_view(bytes).substr(0, separator);
  key = XiphKey::kOther;
  if (separator != std::string::npos && length <= kMaxTextBytes) {
    if (KeyIs(name, "ARTIST")) key = XiphKey::kArtist;
    else if (KeyIs(name, "TITLE")) key = XiphKey::kTitle;
    else if (extras && KeyIs(name, "ALBUM")) key = XiphKey::kAlbum;
    else if (extras && KeyIs(name, "TRACKNUMBER")) key = XiphKey::kTrack;
  }
  valueAt = separator + 1;
  return key == XiphKey::kOther ? source.Skip(length - peek) : source.Read(length - peek, bytes);
}

// As TagLib's reader keeps a key's values: in the order of the fields,
// empty ones left out, joined with a space.
struct JoinedValues {
  TagLib::String text;
  int count = 0;
  void Add(const TagLib::String& value) {
    if (value.isEmpty()) return;
    if (count++ > 0) text += " ";
    text += value;
  }
};

}  // namespace

bool ReadXiphNames(ByteSource& source, std::string& artist, std::string& title) {
  std::string bytes;
  if (!source.Read(4, bytes) || !source.Skip(LittleEndian32(bytes))) return false;
  bytes.clear();
  if (!source.Read(4, bytes)) return false;
  const unsigned int count = std::min(LittleEndian32(bytes), kMaxItems);
  JoinedValues artists, titles;
  TagFile* const extras = source.File() != nullptr && source.File()->Extras() != nullptr ? source.File() : nullptr;
  for (unsigned int i = 0; i < count; ++i) {
    XiphKey key = XiphKey::kOther;
    size_t valueAt = 0;
    if (!ReadField(source, extras != nullptr, bytes, key, valueAt)) break;
    if (key == XiphKey::kOther) continue;
    const TagLib::String value(bytes.substr(valueAt), TagLib::String::UTF8);
    if (key == XiphKey::kArtist) artists.Add(value);
    else if (key == XiphKey::kTitle) titles.Add(value);
    else if (key == XiphKey::kAlbum) KeepAlbum(*extras, value);
    else KeepTrack(*extras, value);
  }
  return TakeNames(artists.text, titles.text, artist, title);
}

}  // namespace tunevault::tagread
