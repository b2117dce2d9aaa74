#include "tags/xiphnames.h"

#include <taglib/xiphcomment.h>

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
  // The chosen fields, as a comment of their own with no vendor.
  std::string chosen(8, '\0');
  unsigned int kept = 0;
  for (unsigned int i = 0; i < count; ++i) {
    // The field's length and its first bytes: "ARTIST=" is the longest key
    // looked for.
    bytes.clear();
    if (!source.Read(4, bytes)) break;
    const unsigned int length = LittleEndian32(bytes);
    const unsigned int peek = std::min(length, 7u);
    if (!source.Read(peek, bytes)) break;
    const std::string_view head = std::string_view(bytes).substr(4);
    const size_t separator = head.find('=');
    const bool named = separator != std::string_view::npos && separator > 0 &&
                       (KeyIs(head.substr(0, separator), "ARTIST") || KeyIs(head.substr(0, separator), "TITLE"));
    if (named && length <= kMaxTextBytes) {
      if (!source.Read(length - peek, bytes)) break;
      chosen += bytes;
      ++kept;
    } else if (!source.Skip(length - peek)) {
      break;
    }
  }
  if (kept == 0) return false;
  for (int i = 0; i < 4; ++i) chosen[4 + static_cast<size_t>(i)] = static_cast<char>((kept >> (8 * i)) & 0xFF);
  const TagLib::Ogg::XiphComment comment(TagLib::ByteVector(chosen.data(), static_cast<unsigned int>(chosen.size())));
  return TakeNames(comment.artist(), comment.title(), artist, title);
}

}  // namespace tunevault::tagread
