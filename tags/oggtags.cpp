#include "tags/oggtags.h"

#include <algorithm>

#include "tags/xiphnames.h"

namespace tunevault::tagread {

namespace {

// The packets of an Ogg file, page after page as TagLib reads them; one at
// a time, read or skipped by their segments without reading what is
// skipped.
class OggPackets final : public ByteSource {
 public:
  explicit OggPackets(TagFile& file) : file_(file) {}

  // Moves to the start of the next packet, past what is left of this one;
  // false when there is none.
  bool NextPacket() {
    while (!PacketEnded())
      if (!Skip(~0UL)) break;
    if (pages_ > 0 && !PacketEnded()) return false;
    return NextSegment();
  }

  TagLib::ByteVector Read(unsigned int count) override {
    TagLib::ByteVector bytes;
    while (count > 0 && Ready()) {
      const unsigned int take = std::min(count, left_);
      const TagLib::ByteVector part = file_.ReadAt(at_, take);
      bytes.append(part);
      if (part.size() < take) {
        broken_ = true;
        break;
      }
      at_ += take;
      left_ -= take;
      count -= take;
    }
    return bytes;
  }

  bool Skip(unsigned long count) override {
    while (count > 0 && Ready()) {
      const unsigned int take = static_cast<unsigned int>(std::min<unsigned long>(count, left_));
      at_ += take;
      left_ -= take;
      count -= take;
    }
    return count == 0;
  }

 private:
  bool PacketEnded() const { return left_ == 0 && !continues_; }

  // Whether the current segment has bytes left, moving to the next
  // segment of the packet when it has none.
  bool Ready() {
    while (left_ == 0) {
      if (!continues_ || !NextSegment()) return false;
    }
    return !broken_;
  }

  // Begins the next segment, loading the next page when this one has none.
  bool NextSegment() {
    if (broken_) return false;
    while (segment_ >= segments_.size()) {
      if (!LoadPage()) return false;
    }
    const unsigned int length = static_cast<unsigned char>(segments_[segment_++]);
    at_ = body_;
    body_ += length;
    left_ = length;
    continues_ = length == 255;
    return true;
  }

  bool LoadPage() {
    if (pages_ >= kMaxItems) return Break();
    const TagLib::ByteVector header = file_.ReadAt(next_, 27);
    if (header.size() < 27 || !header.startsWith("OggS")) return Break();
    const unsigned int count = static_cast<unsigned char>(header[26]);
    segments_ = file_.ReadAt(next_ + 27, count);
    if (segments_.size() < count) return Break();
    body_ = next_ + 27 + count;
    long bodyBytes = 0;
    for (const char c : segments_) bodyBytes += static_cast<unsigned char>(c);
    next_ = body_ + bodyBytes;
    segment_ = 0;
    ++pages_;
    return true;
  }

  bool Break() {
    broken_ = true;
    return false;
  }

  TagFile& file_;
  TagLib::ByteVector segments_;  // the current page's segment table
  unsigned int segment_ = 0;     // the next segment in it
  unsigned int pages_ = 0;
  long next_ = 0;            // where the next page begins
  long body_ = 0;            // where the next segment's bytes begin
  long at_ = 0;              // where the current segment's next byte is
  unsigned int left_ = 0;    // bytes left in the current segment
  bool continues_ = false;   // whether the packet goes on after it
  bool broken_ = false;
};

}  // namespace

bool ReadOggNames(TagFile& file, std::string& artist, std::string& title) {
  if (!file.StartsWith(0, "OggS")) return false;
  OggPackets packets(file);
  if (!packets.NextPacket()) return false;
  const TagLib::ByteVector identification = packets.Read(8);
  if (identification.startsWith("\x01vorbis")) {
    if (!packets.NextPacket() || packets.Read(7) != "\x03vorbis") return false;
  } else if (identification.startsWith("OpusHead")) {
    if (!packets.NextPacket() || packets.Read(8) != "OpusTags") return false;
  } else if (identification.startsWith("Speex   ")) {
    if (!packets.NextPacket()) return false;
  } else if (identification.startsWith("\x7F" "FLAC")) {
    // The metadata blocks follow as packets, each with its block header;
    // the stream info block is in the first, behind the mapping's header.
    const TagLib::ByteVector streamInfo = packets.Read(5 + 4);
    if (streamInfo.size() < 9 || streamInfo.mid(1, 4) != "fLaC") return false;
    bool last = (static_cast<unsigned char>(streamInfo[5]) & 0x80) != 0;
    for (unsigned int block = 1;; ++block) {
      if (last || block >= kMaxItems || !packets.NextPacket()) return false;
      const TagLib::ByteVector header = packets.Read(4);
      if (header.size() < 4) return false;
      if ((static_cast<unsigned char>(header[0]) & 0x7F) == 4) break;
      last = (static_cast<unsigned char>(header[0]) & 0x80) != 0;
    }
  } else {
    return false;
  }
  return ReadXiphNames(packets, artist, title);
}

}  // namespace tunevault::tagread

