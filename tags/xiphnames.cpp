#include "tags/xiphnames.h"

#include <taglib/xiphcomment.h>

#include <algorithm>

namespace tunevault::tagread {

TagLib::ByteVector FileRange::Read(unsigned int count) {
  const long wanted = std::min(static_cast<long>(count), std::max(0L, end_ - at_));
  TagLib::ByteVector bytes = file_.ReadAt(at_, static_cast<unsigned int>(wanted));
  at_ += static_cast<long>(bytes.size());
  return bytes;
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
  const TagLib::ByteVector vendor = source.Read(4);
  if (vendor.size() < 4 || !source.Skip(vendor.toUInt(0, false))) return false;
  const TagLib::ByteVector fields = source.Read(4);
  if (fields.size() < 4) return false;
  const unsigned int count = std::min(fields.toUInt(0, false), kMaxItems);
  // The chosen fields, as a comment of their own with no vendor.
  TagLib::ByteVector chosen;
  unsigned int kept = 0;
  for (unsigned int i = 0; i < count; ++i) {
    const TagLib::ByteVector length = source.Read(4);
    if (length.size() < 4) break;
    const unsigned int bytes = length.toUInt(0, false);
    // "ARTIST=" is the longest key looked for.
    const unsigned int peek = std::min(bytes, 7u);
    const TagLib::ByteVector head = source.Read(peek);
    if (head.size() < peek) break;
    const int separator = head.find('=');
    const TagLib::ByteVector key = separator > 0 ? head.mid(0, static_cast<unsigned int>(separator)) : head;
    if (separator > 0 && bytes <= kMaxTextBytes && (KeyIs(key, "ARTIST") || KeyIs(key, "TITLE"))) {
      const TagLib::ByteVector rest = source.Read(bytes - peek);
      if (rest.size() < bytes - peek) break;
      chosen.append(length);
      chosen.append(head);
      chosen.append(rest);
      ++kept;
    } else if (!source.Skip(bytes - peek)) {
      break;
    }
  }
  if (kept == 0) return false;
  const TagLib::Ogg::XiphComment comment(TagLib::ByteVector::fromUInt(0, false) +
                                         TagLib::ByteVector::fromUInt(kept, false) + chosen);
  return TakeNames(comment.artist(), comment.title(), artist, title);
}

}  // namespace tunevault::tagread
