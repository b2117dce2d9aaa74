#include "tags/xiphnames.h"

#include <taglib/tstring.h>

#include <algorithm>
#include <string_view>

namespace tunevault::tagread {

bool FileRange::Read(unsigned int count, std::string& bytes) {
  while (count > 0 && at_ < end_) {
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
  if (count > static_cast<unsigned long>(std::max(0L, end_ - at_))) {
    at_ = end_;
    return false;
  }
  at_ += static_cast<long>(count);
  return true;
}

bool ReadXiphNames(ByteSource& source, std::string& artist, std::string& title) {
  std::string bytes;
  if (!source.Read(4, bytes) || !source.Skip(LittleEndian32(bytes))) return false;
  bytes.clear();
  if (!source.Read(4, bytes)) return false;
  const unsigned int count = std::min(LittleEndian32(bytes), kMaxItems);
  // As TagLib's reader keeps them: the values of each key in the order of
  // the fields, empty ones left out, joined with a space.
  TagLib::String artists, titles;
  int artistCount = 0, titleCount = 0;
  const bool extras = source.File() != nullptr && source.File()->Extras() != nullptr;
  for (unsigned int i = 0; i < count; ++i) {
    // The field's length and its first bytes: "ARTIST=" is the longest key
    // looked for, or "TRACKNUMBER=" with the extras.
    bytes.clear();
    if (!source.Read(4, bytes)) break;
    const unsigned int length = LittleEndian32(bytes);
    const unsigned int peek = std::min(length, extras ? 12u : 7u);
    bytes.clear();
    if (!source.Read(peek, bytes)) break;
    const size_t separator = bytes.find('=');
    const std::string_view key = std::string_view(bytes).substr(0, separator);
    const bool isArtist = separator != std::string::npos && KeyIs(key, "ARTIST");
    const bool isTitle = separator != std::string::npos && KeyIs(key, "TITLE");
    const bool isAlbum = extras && separator != std::string::npos && KeyIs(key, "ALBUM");
    const bool isTrack = extras && separator != std::string::npos && KeyIs(key, "TRACKNUMBER");
    if ((isAlbum || isTrack) && length <= kMaxTextBytes) {
      if (!source.Read(length - peek, bytes)) break;
      const TagLib::String value(bytes.substr(separator + 1), TagLib::String::UTF8);
      if (isAlbum) KeepAlbum(*source.File(), value);
      else KeepTrack(*source.File(), value);
      continue;
    }
    if ((isArtist || isTitle) && length <= kMaxTextBytes) {
      if (!source.Read(length - peek, bytes)) break;
      const TagLib::String value(bytes.substr(separator + 1), TagLib::String::UTF8);
      if (value.isEmpty()) continue;
      TagLib::String& text = isArtist ? artists : titles;
      int& values = isArtist ? artistCount : titleCount;
      if (values++ > 0) text += " ";
      text += value;
    } else if (!source.Skip(length - peek)) {
      break;
    }
  }
  return TakeNames(artists, titles, artist, title);
}

}  // namespace tunevault::tagread
