#include "tags/oggtags.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tags/flactags.h"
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

  TagFile* File() override { return &file_; }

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

constexpr long kPageHeaderBytes = 27;
// The largest page: its header, 255 segments of 255 bytes each.
constexpr long kMaxPageBytes = kPageHeaderBytes + 255 + 255 * 255;

struct Page {
  long at = -1;
  uint64_t granule = 0;
  uint32_t serial = 0;
  bool last = false;   // marked as the stream's end
  bool whole = false;  // all of its body is in the file
  long end = 0;        // where it ends, when whole
};

// The page header at `at` of `bytes`, which begin at `offset` in a file of
// `length` bytes.
bool PageAt(std::string_view bytes, size_t at, long offset, long length, Page& page) {
  if (bytes.size() < at + kPageHeaderBytes || bytes.compare(at, 4, "OggS") != 0 || bytes[at + 4] != 0) return false;
  const unsigned int segments = static_cast<unsigned char>(bytes[at + 26]);
  page.at = offset + static_cast<long>(at);
  page.last = (static_cast<unsigned char>(bytes[at + 5]) & 0x04) != 0;
  page.granule = LittleEndian(bytes, at + 6, 8);
  page.serial = LittleEndian32(bytes, at + 14);
  long body = 0;
  if (bytes.size() >= at + kPageHeaderBytes + segments) {
    for (unsigned int i = 0; i < segments; ++i) body += static_cast<unsigned char>(bytes[at + kPageHeaderBytes + i]);
    page.end = page.at + kPageHeaderBytes + segments + body;
    page.whole = page.end <= length;
  }
  return true;
}

// The page whose header begins at `at` in the file, read through the
// file's windows.
bool PageIn(TagFile& file, long at, Page& page) {
  const std::string_view header = file.Peek(at, kPageHeaderBytes + 255);
  return PageAt(header, 0, at, file.length(), page);
}

// Looking back from `end` (no further than kMaxPageBytes), the last whole
// page of the stream `serial` that has a granule position, and the page
// after it that the file holds only part of, if any. The bytes are looked
// through a window's worth at a time, from the end, which are mostly the
// windows already read.
bool LastPage(TagFile& file, long end, uint32_t serial, Page& last, Page& partial) {
  const long from = std::max(0L, end - kMaxPageBytes - 4096);
  for (long chunkEnd = end; chunkEnd > from;) {
    const long chunkStart = std::max(from, chunkEnd - 4093);
    // Three bytes more, for a mark across the chunk's end.
    const std::string_view chunk = file.Peek(chunkStart, static_cast<unsigned int>(std::min(chunkEnd + 3, end) - chunkStart));
    for (size_t at = chunk.size(); at-- > 0;) {
      if (chunk[at] != 'O' || chunk.compare(at, 4, "OggS") != 0) continue;
      Page page;
      if (!PageIn(file, chunkStart + static_cast<long>(at), page) || page.serial != serial) continue;
      if (!page.whole) {
        partial = page;
        continue;
      }
      // A page with no packet ending on it has no granule position.
      if (page.granule == ~uint64_t{0}) continue;
      last = page;
      return true;
    }
    if (chunk.empty()) break;
    chunkEnd = chunkStart;
  }
  return false;
}

}  // namespace

namespace {

// What the identification header, the first page's first packet, declares
// beside the properties it sets.
struct OggStreamHead {
  uint64_t preSkip = 0;  // Opus: samples to drop at the start
  uint64_t samples = 0;  // FLAC: the stream info's count, 0 when none
  uint32_t nominal = 0;  // bit/s, as a Vorbis header declares it
};

// The codec and the sample rate (and, for FLAC, what its stream info
// gives) from the identification header at the start of `head`, whose
// first page is whole as far as its segment table; an unknown codec where
// it is none of Vorbis, Opus and FLAC.
OggStreamHead ReadIdentification(std::string_view head, AudioProperties& properties) {
  OggStreamHead stream;
  const unsigned int segments = static_cast<unsigned char>(head[26]);
  const std::string id(head.substr(std::min<size_t>(head.size(), kPageHeaderBytes + segments), 80));
  const auto startsWith = [&](std::string_view mark) { return std::string_view(id).substr(0, mark.size()) == mark; };
  if (startsWith("\x01vorbis") && id.size() >= 16) {
    properties.codec = AudioCodec::kVorbis;
    properties.sampleRate = LittleEndian32(id, 12);
    stream.nominal = LittleEndian32(id, 20);
    if (stream.nominal > 0x7FFFFFFF) stream.nominal = 0;  // -1: none given
  } else if (startsWith("OpusHead") && id.size() >= 12) {
    properties.codec = AudioCodec::kOpus;
    properties.sampleRate = 48000;  // Opus always decodes at 48 kHz
    stream.preSkip = LittleEndian(id, 10, 2);
  } else if (startsWith("\x7F" "FLAC") && id.size() >= 13 + 4 + 34 && id.compare(9, 4, "fLaC") == 0) {
    if (!ReadStreamInfo(std::string_view(id).substr(17, 34), properties, stream.samples))
      properties.codec = AudioCodec::kFlac;
  } else {
    properties.codec = AudioCodec::kUnknown;
  }
  properties.lossless = properties.codec == AudioCodec::kFlac;
  if (!properties.lossless) properties.bits = 0;
  return stream;
}

// Where the audio begins: after the pages of the headers, which carry no
// granule position of their own (those in the file's first page alone,
// `head`, are walked).
long AudioStart(std::string_view head, long length, uint32_t serial) {
  long audio = 0;
  for (long at = 0; at + kPageHeaderBytes <= static_cast<long>(head.size());) {
    Page page;
    if (!PageAt(head, static_cast<size_t>(at), 0, length, page) || page.serial != serial ||
        (page.granule != 0 && page.granule != ~uint64_t{0}))
      break;
    // A page whose segment table is not all in `head` has no known end.
    if (page.end == 0) break;
    at = page.end;
    audio = at;
  }
  return audio;
}

// How far the stream goes: the granule position it reaches, whether the
// samples it holds are known, and whether it is cut (a last page that does
// not end the stream, or one the file holds only part of).
struct OggStreamEnd {
  uint64_t granule = 0;
  bool heldKnown = false;
  bool cut = false;
};

// A stream cut inside a page holds part of that page too: of the samples
// past `granule` up to the page's granule position, as many as the part of
// its bytes there, or as many as those bytes carry at the declared bitrate
// where its header gives no position; false where neither is known. No
// count a damaged header can give passes what the numbers hold.
bool PartOfCutPage(const Page& partial, long length, uint64_t& granule, uint32_t nominal, uint32_t sampleRate) {
  // The page's end is known where its segment table is in the file.
  const bool sized = partial.end > partial.at;
  const double part =
      sized ? std::min(1.0, static_cast<double>(length - partial.at) / static_cast<double>(partial.end - partial.at))
            : 0;
  bool known = true;
  double more = 0;
  if (sized && partial.granule != ~uint64_t{0} && partial.granule > granule) {
    more = part * static_cast<double>(partial.granule - granule);
  } else if (nominal > 0) {
    more = static_cast<double>(length - partial.at) * 8 * sampleRate / nominal;
  } else {
    known = false;
  }
  granule += static_cast<uint64_t>(std::clamp(more, 0.0, 9.0e15));
  return known;
}

// The stream's end: the last page's granule position, and for a page the
// file holds only part of, the part of it that is there.
OggStreamEnd FindStreamEnd(TagFile& file, long length, uint32_t serial, uint32_t nominal, uint32_t sampleRate) {
  Page last, partial;
  bool found = LastPage(file, length, serial, last, partial);
  if (!found && partial.at > 0) {
    // A large page the file holds only part of: the whole one before it
    // ends where it begins.
    Page ignored;
    found = LastPage(file, partial.at, serial, last, ignored);
  }
  OggStreamEnd end;
  end.granule = found ? last.granule : 0;
  end.heldKnown = found;
  const bool broken = partial.at >= 0;
  // A page cut before its segment table ends holds none of its samples:
  // the stream holds what the pages before it do.
  if (broken && partial.end > partial.at)
    end.heldKnown = PartOfCutPage(partial, length, end.granule, nominal, sampleRate);
  end.cut = broken || !found || !last.last;
  return end;
}

}  // namespace

bool ReadOggProperties(TagFile& file, AudioProperties& properties) {
  const long length = file.length();
  Page first;
  const std::string_view head = file.Peek(0, 4096);
  if (!PageAt(head, 0, 0, length, first)) return false;
  const OggStreamHead stream = ReadIdentification(head, properties);
  const long audio = AudioStart(head, length, first.serial);
  const OggStreamEnd streamEnd = FindStreamEnd(file, length, first.serial, stream.nominal, properties.sampleRate);
  const bool cut = streamEnd.cut;
  const uint64_t end = streamEnd.granule > stream.preSkip ? streamEnd.granule - stream.preSkip : 0;
  const int64_t held = streamEnd.heldKnown ? SamplesMs(end, properties.sampleRate) : -1;
  if (stream.samples != 0) {
    const int64_t whole = SamplesMs(stream.samples, properties.sampleRate);
    SetLength(properties, cut ? held : whole, whole);
  } else {
    properties.durationMs = held;
    if (cut && properties.problem.empty()) properties.problem = held >= 0 ? CutShortText(held, -1) : "cut short";
  }
  if (audio >= length || (!cut && end == 0 && stream.samples == 0)) properties.problem = kNoAudioFrames;
  properties.bitrate = Kbps(static_cast<uint64_t>(std::max(0L, length - audio)), properties.durationMs);
  return true;
}

namespace {

// Ogg FLAC's metadata blocks follow as packets, each with its block header;
// the stream info block is in the first, behind the mapping's header, which
// `packets` has read 8 bytes of. Moves on to the packet of the comment
// block, past its block header; false when the blocks end first, or after
// kMaxItems of them.
bool ReachFlacComment(OggPackets& packets) {
  const std::string streamInfo = packets.Read(5 + 4);
  if (streamInfo.size() < 9 || streamInfo.substr(1, 4) != "fLaC") return false;
  bool last = (static_cast<unsigned char>(streamInfo[5]) & 0x80) != 0;
  for (unsigned int block = 1;; ++block) {
    if (last || block >= kMaxItems || !packets.NextPacket()) return false;
    const std::string header = packets.Read(4);
    if (header.size() < 4) return false;
    if ((static_cast<unsigned char>(header[0]) & 0x7F) == 4) return true;
    last = (static_cast<unsigned char>(header[0]) & 0x80) != 0;
  }
}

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
    if (!ReachFlacComment(packets)) return false;
  } else {
    return false;
  }
  return ReadXiphNames(packets, artist, title);
}

}  // namespace tunevault::tagread

