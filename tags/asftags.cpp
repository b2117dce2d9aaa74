/*
 * Checks the 30-byte file header, then steps from object to object by their little-endian sizes
 * until the content description turns up. That first description decides the result: its two texts
 * go through Utf16Text to TakeNames, and no later object is tried.
 */
#include "tags/asftags.h"

namespace tunevault::tagread {

namespace {

const TagLib::ByteVector& HeaderGuid() {
  // The length is passed because the bytes include zeros, where a plain C string would end.
  static const TagLib::ByteVector guid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
  return guid;
}
const TagLib::ByteVector& ContentDescriptionGuid() {
  static const TagLib::ByteVector guid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
  return guid;
}

// A UTF-16LE text as TagLib reads it: without the zero characters at its end.
TagLib::String Utf16Text(TagLib::ByteVector data) {
  // Zeros are dropped in pairs, so 41 00 00 00 becomes 41 00 and the letter keeps its own zero
  // byte.
  unsigned int size = data.size();
  while (size >= 2 && data[size - 1] == '\0' && data[size - 2] == '\0') size -= 2;
  data.resize(size);
  return TagLib::String(data, TagLib::String::UTF16LE);
}

}  // namespace

bool ReadAsfNames(TagFile& file, std::string& artist, std::string& title) {
  const TagLib::ByteVector header = file.ReadAt(0, 30);
  if (header.size() < 30 || !header.startsWith(HeaderGuid())) return false;
  const unsigned int objects = header.toUInt(24, false);
  long at = 30;
  for (unsigned int i = 0; i < objects && i < kMaxItems; ++i) {
    const TagLib::ByteVector object = file.ReadAt(at, 24 + 4);
    if (object.size() < 24) return false;
    const long long size = object.toLongLong(16, false);
    // A size below 24 could not even cover the object's own header and might keep the walk from
    // advancing. The upper bound keeps the next position inside the file.
    if (size < 24 || size > file.length() - at) return false;
    if (object.mid(0, 16) == ContentDescriptionGuid()) {
      // Five 16-bit lengths: title, author, copyright, comment, rating.
      const TagLib::ByteVector lengths = file.ReadAt(at + 24, 4);
      if (lengths.size() < 4) return false;
      const unsigned int titleBytes = lengths.toUShort(0, false);
      const unsigned int authorBytes = lengths.toUShort(2, false);
      // The texts follow the 24-byte object header and the 10 bytes of lengths. For an object at
      // 30 with a 20-byte title, the title starts at 64 and the author at 84.
      const TagLib::String tagTitle = Utf16Text(file.ReadAt(at + 34, titleBytes));
      const TagLib::String tagArtist = Utf16Text(file.ReadAt(at + 34 + static_cast<long>(titleBytes), authorBytes));
      return TakeNames(tagArtist, tagTitle, artist, title);
    }
    at += static_cast<long>(size);
  }
  return false;
}

}  // namespace tunevault::tagread
