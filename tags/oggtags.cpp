#include "tags/oggtags.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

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

  bool Read(unsigned int count, std::string& bytes) override {
    while (count > 0 && Ready()) {
      const unsigned int take = std::min(count, left_);
      const std::string_view part = file_.Peek(at_, take);
      bytes.append(part);
      if (part.size() < take) {
        broken_ = true;
        break;
      }
      at_ += take;
      left_ -= take;
      count -= take;
    }
    return count == 0;
  }

  // The next `count` bytes of the packet, fewer where it ends.
  std::string Read(unsigned int count) {
    std::string bytes;
    Read(count, bytes);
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
    while (segment_ >= segmentCount_) {
      if (!LoadPage()) return false;
    }
    const unsigned int length = segments_[segment_++];
    at_ = body_;
    body_ += length;
    left_ = length;
    continues_ = length == 255;
    return true;
  }

  bool LoadPage() {
    if (pages_ >= kMaxItems) return Break();
    const std::string_view header = file_.Peek(next_, 27);
    if (header.size() < 27 || header.substr(0, 4) != "OggS") return Break();
    const unsigned int count = static_cast<unsigned char>(header[26]);
    const std::string_view table = file_.Peek(next_ + 27, count);
    if (table.size() < count) return Break();
    segmentCount_ = count;
    long bodyBytes = 0;
    for (unsigned int i = 0; i < count; ++i) bodyBytes += segments_[i] = static_cast<unsigned char>(table[i]);
    body_ = next_ + 27 + count;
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
  std::array<unsigned char, 255> segments_{};  // the current page's segment table
  unsigned int segmentCount_ = 0;
  unsigned int segment_ = 0;  // the next segment in it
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
  const std::string identification = packets.Read(8);
  const auto startsWith = [&](std::string_view mark) { return std::string_view(identification).substr(0, mark.size()) == mark; };
  if (startsWith("\x01vorbis")) {
    if (!packets.NextPacket() || packets.Read(7) != "\x03vorbis") return false;
  } else if (startsWith("OpusHead")) {
    if (!packets.NextPacket() || packets.Read(8) != "OpusTags") return false;
  } else if (startsWith("Speex   ")) {
    if (!packets.NextPacket()) return false;
  } else if (startsWith("\x7F" "FLAC")) {
    // The metadata blocks follow as packets, each with its block header;
    // the stream info block is in the first, behind the mapping's header.
    const std::string streamInfo = packets.Read(5 + 4);
    if (streamInfo.size() < 9 || streamInfo.substr(1, 4) != "fLaC") return false;
    bool last = (static_cast<unsigned char>(streamInfo[5]) & 0x80) != 0;
    for (unsigned int block = 1;; ++block) {
      if (last || block >= kMaxItems || !packets.NextPacket()) return false;
      const std::string header = packets.Read(4);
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

