#include "tags/flactags.h"

#include <taglib/id3v2header.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tags/id3v2names.h"
#include "tags/tailtags.h"
#include "tags/xiphnames.h"

namespace tunevault::tagread {

namespace {

constexpr uint32_t kStreamInfo = 0;
constexpr uint32_t kVorbisComment = 4;
constexpr unsigned int kStreamInfoBytes = 34;
// The most of a file's end looked through for its last frame.
constexpr long kMaxTailBytes = 1L << 20;

struct StreamInfo {
  unsigned int minBlock = 0, maxBlock = 0;
  uint32_t rate = 0;
  unsigned int channels = 0, bits = 0;
  uint64_t samples = 0;
};

StreamInfo ParseStreamInfo(std::string_view info) {
  StreamInfo parsed;
  if (info.size() < kStreamInfoBytes) return parsed;
  parsed.minBlock = static_cast<unsigned int>(BigEndian(info, 0, 2));
  parsed.maxBlock = static_cast<unsigned int>(BigEndian(info, 2, 2));
  const uint64_t packed = BigEndian(info, 10, 8);
  parsed.rate = static_cast<uint32_t>(packed >> 44);
  parsed.channels = static_cast<unsigned int>((packed >> 41) & 0x7) + 1;
  parsed.bits = static_cast<unsigned int>((packed >> 36) & 0x1F) + 1;
  parsed.samples = packed & 0xFFFFFFFFFull;
  return parsed;
}

// The CRC-8 of a frame header (polynomial x^8 + x^2 + x + 1).
unsigned char Crc8(std::string_view bytes) {
  unsigned int crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) != 0 ? (crc << 1 ^ 0x07) & 0xFF : crc << 1 & 0xFF;
  }
  return static_cast<unsigned char>(crc);
}

// Whether the fixed fields of the frame header at the start of `bytes` (at
// least 4 bytes, the sync first) are valid and agree with `info`: the
// block size and sample rate codes, the channels and the sample size.
bool CodesAgree(std::string_view bytes, const StreamInfo& info) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned int blockCode = byte(2) >> 4, rateCode = byte(2) & 0xF;
  const unsigned int channelCode = byte(3) >> 4, bitsCode = (byte(3) >> 1) & 0x7;
  if (blockCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3 || (byte(3) & 1) != 0) return false;
  if (channelCode <= 7 ? channelCode + 1 != info.channels : info.channels != 2) return false;
  static constexpr unsigned int kBits[] = {0, 8, 12, 0, 16, 20, 24, 32};
  return bitsCode == 0 || kBits[bitsCode] == info.bits;
}

// The sample or frame number at `at` (moved past it), coded as UTF-8
// codes characters; false where it is no such code, or where fewer than
// three bytes follow it.
bool CodedNumber(std::string_view bytes, size_t& at, uint64_t& number) {
  const auto lead = static_cast<unsigned char>(bytes[at++]);
  unsigned int more = 0;
  if (lead < 0x80) {
    number = lead;
  } else {
    unsigned int mask = 0x40;
    while ((lead & mask) != 0 && more < 6) {
      ++more;
      mask >>= 1;
    }
    if (more == 0 || (more == 6 && (lead & 1) != 0)) return false;
    number = lead & (mask - 1);
  }
  if (bytes.size() < at + more + 3) return false;
  for (unsigned int i = 0; i < more; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at++]);
    if ((next & 0xC0) != 0x80) return false;
    number = number << 6 | (next & 0x3F);
  }
  return true;
}

// The bytes at `at` (moved past them) that a block size or sample rate
// code reads, `count` of them, as one number; false where `bytes` end
// first.
bool HeaderNumber(std::string_view bytes, size_t& at, size_t count, uint32_t& number) {
  if (at + count > bytes.size()) return false;
  number = static_cast<uint32_t>(BigEndian(bytes, at, count));
  at += count;
  return true;
}

// The block size its code gives, some codes reading it from `at`.
bool BlockSize(std::string_view bytes, unsigned int code, size_t& at, unsigned int& block) {
  uint32_t read = 0;
  if (code == 1) block = 192;
  else if (code <= 5) block = 576u << (code - 2);
  else if (code <= 7) return HeaderNumber(bytes, at, code - 5, read) && ((block = read + 1u), true);
  else block = 256u << (code - 8);
  return true;
}

// The sample rate its code gives, some codes reading it from `at`; 0 for
// the code that leaves it to the stream info.
bool SampleRate(std::string_view bytes, unsigned int code, size_t& at, uint32_t& rate) {
  static constexpr uint32_t kRates[] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
  if (code <= 11) {
    rate = kRates[code];
    return true;
  }
  uint32_t read = 0;
  if (!HeaderNumber(bytes, at, code == 12 ? 1 : 2, read)) return false;
  rate = code == 12 ? read * 1000u : code == 13 ? read : read * 10;
  return true;
}

// The frame header at the start of `bytes`, when it is a valid one that
// agrees with `info`: the first sample after its frame.
bool FrameEnd(std::string_view bytes, const StreamInfo& info, uint64_t& end) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() < 6 || byte(0) != 0xFF || (byte(1) & 0xFE) != 0xF8 || !CodesAgree(bytes, info)) return false;
  const bool variable = (byte(1) & 1) != 0;
  const unsigned int blockCode = byte(2) >> 4, rateCode = byte(2) & 0xF;
  size_t at = 4;
  uint64_t number = 0;
  unsigned int block = 0;
  uint32_t rate = 0;
  if (!CodedNumber(bytes, at, number) || !BlockSize(bytes, blockCode, at, block) ||
      !SampleRate(bytes, rateCode, at, rate))
    return false;
  if (rateCode != 0 && rate != info.rate) return false;
  if (bytes.size() <= at || Crc8(bytes.substr(0, at)) != byte(at)) return false;
  if (info.maxBlock != 0 && block > info.maxBlock) return false;
  end = (variable ? number : number * info.maxBlock) + block;
  return true;
}

}  // namespace

bool ReadStreamInfo(std::string_view info, AudioProperties& properties, uint64_t& samples) {
  const StreamInfo parsed = ParseStreamInfo(info);
  if (parsed.rate == 0) return false;
  properties.codec = AudioCodec::kFlac;
  properties.lossless = true;
  properties.sampleRate = parsed.rate;
  properties.bits = static_cast<uint8_t>(parsed.bits);
  samples = parsed.samples;
  return true;
}

bool LastFlacFrameEnd(std::string_view tail, std::string_view info, uint64_t& end) {
  const StreamInfo parsed = ParseStreamInfo(info);
  if (parsed.rate == 0) return false;
  for (size_t i = tail.size(); i-- > 0;) {
    if (static_cast<unsigned char>(tail[i]) == 0xFF && FrameEnd(tail.substr(i), parsed, end)) return true;
  }
  return false;
}

bool ReadFlacProperties(TagFile& file, AudioProperties& properties) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  long at = id3v2 ? static_cast<long>(id3v2->completeTagSize()) : 0;
  if (!file.StartsWith(at, "fLaC")) return false;
  at += 4;
  const std::string_view first = file.Peek(at, 4);
  if (first.size() == 4 && (BigEndian32(first) >> 24 & 0x7F) != kStreamInfo) return false;
  const std::string info(file.Peek(at + 4, kStreamInfoBytes));
  properties.codec = AudioCodec::kFlac;
  properties.lossless = true;
  // The metadata blocks, by their headers, up to the last one.
  long audio = -1;
  for (unsigned int block = 0; block < kMaxItems; ++block) {
    const std::string_view header = file.Peek(at, 4);
    if (header.size() < 4) break;
    const long length = static_cast<long>(BigEndian32(header) & 0xFFFFFF);
    at += 4 + length;
    if ((BigEndian32(header) & 0x80000000u) != 0) {
      audio = at;
      break;
    }
  }
  uint64_t samples = 0;
  AudioProperties read = properties;
  if (!ReadStreamInfo(info, read, samples)) {
    properties.problem = kNoAudioFrames;
    return true;
  }
  properties = read;
  const int64_t declared = samples != 0 ? SamplesMs(samples, properties.sampleRate) : -1;
  const long length = file.length();
  if (audio < 0 || audio >= length) {
    // No audio after the metadata, or metadata that runs past the end.
    if (declared > 0 && (audio < 0 || audio > length)) {
      SetLength(properties, 0, declared);
    } else {
      properties.durationMs = declared;
      properties.problem = kNoAudioFrames;
    }
    return true;
  }
  // The last frame begins within the largest frame's size of the end (and
  // a tag after it); its header says which sample it ends with.
  const long largestFrame = static_cast<long>(BigEndian(info, 7, 3));
  const long tailBytes = std::min<long>({length - audio, std::max(4096L, largestFrame + 4096), kMaxTailBytes});
  uint64_t end = 0;
  bool found = false;
  if (tailBytes <= 4096) {
    found = LastFlacFrameEnd(file.Peek(length - tailBytes, static_cast<unsigned int>(tailBytes)), info, end);
  } else {
    const TagLib::ByteVector tail = file.ReadAt(length - tailBytes, static_cast<unsigned int>(tailBytes));
    found = LastFlacFrameEnd(std::string_view(tail.data(), tail.size()), info, end);
  }
  const int64_t held = found ? SamplesMs(std::min(end, samples != 0 ? samples : end), properties.sampleRate) : -1;
  if (declared < 0) {
    properties.durationMs = held;
  } else {
    SetLength(properties, held, declared);
  }
  properties.bitrate = Kbps(static_cast<uint64_t>(length - audio), properties.durationMs);
  return true;
}

bool ReadFlacNames(TagFile& file, std::string& artist, std::string& title) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  long at = id3v2 ? static_cast<long>(id3v2->completeTagSize()) : 0;
  if (!file.StartsWith(at, "fLaC")) return false;
  at += 4;
  for (unsigned int block = 0; block < kMaxItems; ++block) {
    const uint32_t header = BigEndian32(file.Peek(at, 4));
    // A short read means the file ended inside a block header, so the value just computed is not
    // used.
    if (file.Peek(at, 4).size() < 4) break;
    // For example, 0x84000028 is the last block, of type 4, with 40 bytes after its 4-byte header.
    const uint32_t type = (header >> 24) & 0x7F;
    const bool last = (header & 0x80000000u) != 0;
    const long length = static_cast<long>(header & 0xFFFFFF);
    if (block == 0 && type != kStreamInfo) return false;
    if (type == kVorbisComment) {
      FileRange comment(file, at + 4, at + 4 + length);
      if (ReadXiphNames(comment, artist, title)) return true;
      break;  // TagLib reads the first comment block only
    }
    if (last) break;
    at += 4 + length;
  }
  // The ID3v2 header found at the start is used again here, and ID3v1 is tried only if that tag
  // gives no names.
  return (id3v2 && ReadId3v2Names(file, 0, *id3v2, artist, title)) || ReadId3v1Names(file, artist, title);
}

}  // namespace tunevault::tagread
