/*
 * Takes artist and title from the tags that end a file, trying APE first and ID3v1 when APE does
 * not give both names. Whether the last 128 bytes are an ID3v1 tag decides where an APE footer
 * must lie. The APE items are walked backwards from that footer's sizes, and just the wanted ones
 * are copied for TagLib to parse. Album and track go to the file's extras even when the names fall
 * short.
 */
#include "tags/tailtags.h"

#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>

#include <algorithm>
#include <string_view>

namespace tunevault::tagread {

namespace {

// The longest key the walk looks for the end of; TagLib takes keys of 2 to
// 16 characters, and a key whose end lies further ends the walk.
constexpr unsigned int kKeyBytes = 256;

constexpr std::string_view kId3v1Identifier = "TAG";
constexpr std::string_view kApeIdentifier = "APETAGEX";

// An APE tag made from chosen items: TagLib's own parser reads them.
class ApeItems final : public TagLib::APE::Tag {
 public:
  // The count must be set first, since TagLib's parse takes the number of items to walk from the
  // footer.
  void Parse(const TagLib::ByteVector& items, unsigned int count) {
    footer()->setItemCount(count);
    parse(items);
  }
};

}  // namespace

bool ReadApeNames(TagFile& file, long footerAt, std::string& artist, std::string& title) {
  if (footerAt < 0 || !file.StartsWith(footerAt, kApeIdentifier)) return false;
  const TagLib::APE::Footer footer(file.ReadAt(footerAt, TagLib::APE::Footer::size()));
  // As TagLib's reader checks the footer.
  if (footer.tagSize() <= TagLib::APE::Footer::size() || footer.tagSize() > static_cast<unsigned long>(file.length()))
    return false;
  if (footer.itemCount() > kMaxItems) return false;
  // The footer's size counts the items and itself, not a header: 232 leaves 200 bytes of items, so
  // a footer at 1000 puts their start at 800.
  const unsigned int size = footer.tagSize() - TagLib::APE::Footer::size();
  const long start = footerAt - static_cast<long>(size);
  // An item takes at least 11 bytes (8 of header, a key of 2, its null); a smaller size would make
  // `size - 11` wrap below.
  if (start < 0 || size < 11) return false;
  // TagLib's parser, counting in unsigned numbers as it does, over headers
  // read one by one.
  TagLib::ByteVector chosen;
  unsigned int count = 0;
  unsigned int pos = 0;
  for (unsigned int i = 0; i < footer.itemCount() && pos <= size - 11; ++i) {
    const std::string_view head = file.Peek(start + pos, std::min(8 + kKeyBytes, size - pos));
    // The search starts past the value's length and flags, whose bytes may themselves be zero.
    const size_t nullAt = head.find('\0', 8);
    if (nullAt == std::string_view::npos) break;
    const unsigned int keyLength = static_cast<unsigned int>(nullAt) - 8;
    const unsigned int valueLength = LittleEndian32(head);
    // The first test keeps the subtraction in the second from wrapping.
    if (valueLength >= size || pos > size - valueLength) break;
    const std::string_view key = head.substr(8, keyLength);
    const bool extra = file.Extras() != nullptr && (KeyIs(key, "ALBUM") || KeyIs(key, "TRACK"));
    if ((KeyIs(key, "ARTIST") || KeyIs(key, "TITLE") || extra) && valueLength <= kMaxTextBytes) {
      chosen.append(file.ReadAt(start + pos, 8 + keyLength + 1 + valueLength));
      ++count;
    }
    // The 9 is the header and the key's null: a 6-letter key with a 4-byte value moves on by 19.
    pos += keyLength + valueLength + 9;
  }
  if (count == 0) return false;
  ApeItems tag;
  tag.Parse(chosen, count);
  KeepAlbum(file, tag.album());
  KeepTrack(file, tag.track());
  return TakeNames(tag.artist(), tag.title(), artist, title);
}

bool ReadId3v1Names(TagFile& file, std::string& artist, std::string& title) {
  const long id3v1 = file.length() - 128;
  if (id3v1 < 0 || !file.StartsWith(id3v1, kId3v1Identifier)) return false;
  const TagLib::ID3v1::Tag tag(&file, id3v1);
  KeepAlbum(file, tag.album());
  KeepTrack(file, tag.track());
  return TakeNames(tag.artist(), tag.title(), artist, title);
}

long TailTagBytes(TagFile& file) {
  const long id3v1 = file.length() - 128;
  const bool hasId3v1 = id3v1 >= 0 && file.StartsWith(id3v1, kId3v1Identifier);
  const long end = hasId3v1 ? id3v1 : file.length();
  const long footerAt = end - static_cast<long>(TagLib::APE::Footer::size());
  long bytes = hasId3v1 ? 128 : 0;
  if (footerAt >= 0 && file.StartsWith(footerAt, kApeIdentifier)) {
    const TagLib::APE::Footer footer(file.ReadAt(footerAt, TagLib::APE::Footer::size()));
    const long tag = static_cast<long>(footer.completeTagSize());
    // A size reaching back past the file's start is not counted.
    if (tag > 0 && tag <= end) bytes += tag;
  }
  return bytes;
}

bool ReadTailNames(TagFile& file, std::string& artist, std::string& title) {
  const long id3v1 = file.length() - 128;
  const bool hasId3v1 = id3v1 >= 0 && file.StartsWith(id3v1, kId3v1Identifier);
  // With ID3v1, a 1000-byte file has its APE footer at 840, otherwise at 968.
  const long apeFooter = (hasId3v1 ? id3v1 : file.length()) - static_cast<long>(TagLib::APE::Footer::size());
  return ReadApeNames(file, apeFooter, artist, title) || (hasId3v1 && ReadId3v1Names(file, artist, title));
}

}  // namespace tunevault::tagread
