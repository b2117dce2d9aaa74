#include "tags/apefamilytags.h"

#include <taglib/id3v2header.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tags/id3v2names.h"
#include "tags/tailtags.h"

namespace tunevault::tagread {

namespace {

// Where the stream begins: after an ID3v2 tag at the start, if any.
long StreamStart(TagFile& file) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  // The complete size counts the tag's own header and footer, so a 1000-byte tag body without a
  // footer puts the stream at 1010.
  return id3v2 ? static_cast<long>(id3v2->completeTagSize()) : 0;
}

constexpr uint32_t kWavPackRates[] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                       32000, 44100, 48000, 64000, 88200, 96000, 192000};

// A WavPack block header's fields.
struct WavPackBlock {
  uint64_t size = 0;  // the block's bytes after its first 8
  uint64_t total = 0, index = 0, samples = 0;
  uint32_t flags = 0;
  bool totalKnown = false;
};

WavPackBlock ReadWavPackBlock(std::string_view header) {
  WavPackBlock block;
  block.size = LittleEndian32(header, 4);
  const uint32_t total = LittleEndian32(header, 12);
  block.totalKnown = total != 0xFFFFFFFFu;
  block.total = static_cast<uint64_t>(static_cast<unsigned char>(header[11])) << 32 | total;
  block.index = static_cast<uint64_t>(static_cast<unsigned char>(header[10])) << 32 | LittleEndian32(header, 16);
  block.samples = LittleEndian32(header, 20);
  block.flags = LittleEndian32(header, 24);
  return block;
}

// The sample rate a block's metadata gives where its flags say it is none
// of the usual ones.
uint32_t CustomWavPackRate(std::string_view block) {
  for (size_t at = 32; at + 2 <= block.size();) {
    const auto id = static_cast<unsigned char>(block[at]);
    const bool large = (id & 0x80) != 0;
    size_t words = static_cast<unsigned char>(block[at + 1]);
    if (large) words |= static_cast<size_t>(LittleEndian(block, at + 2, 2)) << 8;
    const size_t data = at + (large ? 4 : 2);
    if ((id & 0x3F) == 0x27) return static_cast<uint32_t>(LittleEndian(block, data, 3));
    at = data + words * 2;
  }
  return 0;
}

// The length, the bitrate of the bytes from `start` to the tags at the
// end, and the problem, from `held` and `declared` samples.
void SetSamples(TagFile& file, AudioProperties& properties, long start, int64_t held, uint64_t declared) {
  const int64_t declaredMs = declared != 0 ? SamplesMs(declared, properties.sampleRate) : -1;
  SetLength(properties, held >= 0 ? SamplesMs(static_cast<uint64_t>(held), properties.sampleRate) : -1, declaredMs);
  const long audio = file.length() - start - TailTagBytes(file);
  if (declared == 0 && audio <= 0) properties.problem = kNoAudioFrames;
  properties.bitrate = Kbps(static_cast<uint64_t>(std::max(0L, audio)), properties.durationMs);
}

}  // namespace

bool ReadWavPackProperties(TagFile& file, AudioProperties& properties) {
  const std::string_view first = file.Peek(0, 4096);
  if (first.size() < 32 || first.substr(0, 4) != "wvpk") return false;
  const WavPackBlock block = ReadWavPackBlock(first);
  properties.codec = AudioCodec::kWavPack;
  const unsigned int rateIndex = (block.flags >> 23) & 0x0F;
  properties.sampleRate = rateIndex < 15 ? kWavPackRates[rateIndex] : CustomWavPackRate(first);
  // A hybrid file is lossy without the correction file beside it.
  properties.lossless = (block.flags & 0x08) == 0;
  const unsigned int bits = ((block.flags & 0x03) + 1) * 8 - ((block.flags >> 13) & 0x1F);
  properties.bits = properties.lossless ? static_cast<uint8_t>(bits) : 0;
  // The last block header says where the audio the file holds ends: it
  // lies in the last page, or within two blocks' size of the end.
  const long length = file.length();
  int64_t held = -1;
  const auto findLast = [&](std::string_view tail, long offset) {
    for (size_t at = tail.size() >= 32 ? tail.size() - 32 + 1 : 0; at-- > 0;) {
      if (tail.compare(at, 4, "wvpk") != 0) continue;
      const WavPackBlock last = ReadWavPackBlock(tail.substr(at, 32));
      const long begins = offset + static_cast<long>(at);
      const double there = static_cast<double>(length - begins) / static_cast<double>(last.size + 8);
      held = static_cast<int64_t>(last.index) + static_cast<int64_t>(static_cast<double>(last.samples) * std::min(1.0, there));
      return true;
    }
    return false;
  };
  const long near = std::min(length, 4096L);
  if (!findLast(file.Peek(length - near, static_cast<unsigned int>(near)), length - near) && length > near) {
    const long far = static_cast<long>(std::min<uint64_t>({static_cast<uint64_t>(length), 2 * (block.size + 8) + 4096, 1u << 20}));
    const TagLib::ByteVector tail = file.ReadAt(length - far, static_cast<unsigned int>(far));
    findLast(std::string_view(tail.data(), tail.size()), length - far);
  }
  SetSamples(file, properties, 0, held, block.totalKnown ? block.total : 0);
  return true;
}

bool ReadMonkeysAudioProperties(TagFile& file, AudioProperties& properties) {
  const long start = StreamStart(file);
  const std::string_view head = file.Peek(start, 76);
  if (head.size() < 32 || head.substr(0, 4) != "MAC ") return false;
  properties.codec = AudioCodec::kApe;
  properties.lossless = true;
  const unsigned int version = static_cast<unsigned int>(LittleEndian(head, 4, 2));
  uint64_t frames = 0, finalBlocks = 0, blocksPerFrame = 0;
  unsigned int bits = 16;
  uint64_t expectedEnd = 0;  // where the audio ends, as the header says
  if (version >= 3980) {
    const uint32_t descriptorBytes = LittleEndian32(head, 8);
    const std::string_view header = file.Peek(start + descriptorBytes, 24);
    if (header.size() < 24) {
      properties.problem = kNoAudioFrames;
      return true;
    }
    blocksPerFrame = LittleEndian32(header, 4);
    finalBlocks = LittleEndian32(header, 8);
    frames = LittleEndian32(header, 12);
    bits = static_cast<unsigned int>(LittleEndian(header, 16, 2));
    properties.sampleRate = LittleEndian32(header, 20);
    expectedEnd = static_cast<uint64_t>(start) + descriptorBytes + LittleEndian32(head, 12) + LittleEndian32(head, 16) +
                  LittleEndian32(head, 20) + (static_cast<uint64_t>(LittleEndian32(head, 28)) << 32 | LittleEndian32(head, 24));
  } else {
    const unsigned int compression = static_cast<unsigned int>(LittleEndian(head, 6, 2));
    const unsigned int flags = static_cast<unsigned int>(LittleEndian(head, 8, 2));
    properties.sampleRate = LittleEndian32(head, 12);
    frames = LittleEndian32(head, 24);
    finalBlocks = LittleEndian32(head, 28);
    blocksPerFrame = version >= 3950 ? 73728 * 4 : version >= 3900 || (version >= 3800 && compression == 4000) ? 73728 : 9216;
    bits = (flags & 1) != 0 ? 8 : (flags & 8) != 0 ? 24 : 16;
  }
  properties.bits = static_cast<uint8_t>(std::min(bits, 255u));
  const uint64_t declared = frames == 0 ? 0 : (frames - 1) * blocksPerFrame + finalBlocks;
  // The frames the file holds, by how far its bytes reach.
  int64_t held = static_cast<int64_t>(declared);
  const uint64_t end = static_cast<uint64_t>(file.length() - TailTagBytes(file));
  if (expectedEnd > end && expectedEnd > static_cast<uint64_t>(start)) {
    const double part = static_cast<double>(end - static_cast<uint64_t>(start)) / static_cast<double>(expectedEnd - static_cast<uint64_t>(start));
    held = static_cast<int64_t>(static_cast<double>(declared) * part);
  }
  SetSamples(file, properties, start, held, declared);
  return true;
}

bool ReadMusepackProperties(TagFile& file, AudioProperties& properties) {
  static constexpr uint32_t kRates[] = {44100, 48000, 37800, 32000};
  const long start = StreamStart(file);
  const std::string_view head = file.Peek(start, 4096);
  properties.lossless = false;
  properties.bits = 0;
  if (head.substr(0, 3) == "MP+" && head.size() >= 12) {
    properties.codec = AudioCodec::kMusepack;
    properties.sampleRate = kRates[(LittleEndian32(head, 8) >> 16) & 0x03];
    const uint64_t frames = LittleEndian32(head, 4);
    SetSamples(file, properties, start, -1, frames * 1152);
    return true;
  }
  if (head.substr(0, 4) != "MPCK") return false;
  properties.codec = AudioCodec::kMusepack;
  // The packets after the mark: a key of two letters and a size (which
  // counts the key and itself) of up to nine bytes of seven bits.
  const auto number = [&](size_t& at, uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9 && at < head.size(); ++i) {
      const auto byte = static_cast<unsigned char>(head[at++]);
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  };
  for (size_t at = 4; at + 3 <= head.size();) {
    const std::string_view key = head.substr(at, 2);
    size_t field = at + 2;
    uint64_t size = 0;
    if (!number(field, size) || size < field - at) break;
    if (key == "SH") {
      // The stream header: its check sum, version, the count of samples
      // and of silent ones at the start, then the rate's index.
      field += 5;
      uint64_t samples = 0, silence = 0;
      if (!number(field, samples) || !number(field, silence) || field >= head.size()) break;
      properties.sampleRate = kRates[(static_cast<unsigned char>(head[field]) >> 5) & 0x03];
      SetSamples(file, properties, start, -1, samples > silence ? samples - silence : 0);
      return true;
    }
    if (key == "AP" || key == "SE") break;  // audio comes after the headers
    at += static_cast<size_t>(size);
  }
  properties.problem = kNoAudioFrames;
  return true;
}

bool ReadWavPackNames(TagFile& file, std::string& artist, std::string& title) {
  // The mark is accepted at byte 0 only, even when an ID3v2 tag stands there.
  return file.StartsWith(0, "wvpk") && ReadTailNames(file, artist, title);
}

bool ReadMonkeysAudioNames(TagFile& file, std::string& artist, std::string& title) {
  return file.StartsWith(StreamStart(file), "MAC ") && ReadTailNames(file, artist, title);
}

bool ReadMusepackNames(TagFile& file, std::string& artist, std::string& title) {
  const long start = StreamStart(file);
  return (file.StartsWith(start, "MPCK") || file.StartsWith(start, "MP+")) && ReadTailNames(file, artist, title);
}

}  // namespace tunevault::tagread
