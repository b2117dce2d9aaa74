#include "tags/rifftags.h"

#include <taglib/infotag.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/id3v2names.h"

namespace tunevault::tagread {

namespace {

struct Chunk {
  std::string name;
  long data = 0;  // where its data begins
  unsigned int size = 0;
};

bool ValidChunkName(std::string_view name) {
  return name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= 32 && c <= 126; });
}

// The chunks after the form's type, walked as TagLib's reader walks them:
// up to a chunk whose name is not printable or that runs past the file's
// end, each followed by a padding byte where its size is odd. Calls
// `found` with each; stops where it returns true.
template <typename Found>
void WalkChunks(TagFile& file, bool bigEndian, Found found) {
  long offset = 12;
  for (unsigned int i = 0; i < kMaxItems && offset + 8 <= file.length(); ++i) {
    const std::string_view header = file.Peek(offset, 8);
    if (header.size() < 8) return;
    Chunk chunk{std::string(header.substr(0, 4)), offset + 8,
                bigEndian ? BigEndian32(header, 4) : LittleEndian32(header, 4)};
    if (!ValidChunkName(chunk.name) || offset + 8 + static_cast<long long>(chunk.size) > file.length()) return;
    offset = chunk.data + static_cast<long>(chunk.size);
    if ((offset & 1) != 0) {
      const std::string_view padding = file.Peek(offset, 5);
      if (padding.size() >= 1 && (padding[0] == '\0' || ValidChunkName(padding.substr(1, 4)))) ++offset;
    }
    if (found(chunk)) return;
  }
}

bool IsId3Chunk(const Chunk& chunk) { return chunk.name == "ID3 " || chunk.name == "id3 "; }

// The names of the INFO list whose chunk data (which begins with "INFO") is
// `size` bytes at `list`.
bool ReadInfoNames(TagFile& file, long list, unsigned int size, std::string& artist, std::string& title) {
  TagLib::ByteVector chosen("INFO");
  unsigned int p = 4;
  for (unsigned int i = 0; i < kMaxItems && p < size; ++i) {
    const std::string_view header = file.Peek(list + p, 8);
    if (header.size() < 8) break;
    // An item's header and its text lie inside the list, or the walk ends.
    if (size - p < 8) break;
    const unsigned int bytes = LittleEndian32(header, 4);
    if (bytes > size - p - 8) break;
    const std::string_view id = header.substr(0, 4);
    const bool extra = file.Extras() != nullptr && (id == "IPRD" || id == "IPRT" || id == "ITRK");
    if ((id == "IART" || id == "INAM" || extra) && bytes <= kMaxTextBytes) {
      chosen.append(file.ReadAt(list + p, 8 + bytes));
      if ((bytes & 1) != 0) chosen.append('\0');
    }
    p += ((bytes + 1) & ~1u) + 8;
  }
  const TagLib::RIFF::Info::Tag tag(chosen);
  KeepAlbum(file, tag.album());
  KeepTrack(file, tag.fieldText("IPRT").isEmpty() ? tag.fieldText("ITRK") : tag.fieldText("IPRT"));
  return TakeNames(tag.artist(), tag.title(), artist, title);
}

// The chunks after the form's type, for their properties: as WalkChunks,
// but a chunk that runs past the file's end is handed over too, as the last.
template <typename Found>
void WalkAllChunks(TagFile& file, bool bigEndian, Found found) {
  long offset = 12;
  for (unsigned int i = 0; i < kMaxItems && offset + 8 <= file.length(); ++i) {
    const std::string_view header = file.Peek(offset, 8);
    if (header.size() < 8) return;
    Chunk chunk{std::string(header.substr(0, 4)), offset + 8,
                bigEndian ? BigEndian32(header, 4) : LittleEndian32(header, 4)};
    if (!ValidChunkName(chunk.name) || found(chunk)) return;
    offset = chunk.data + static_cast<long>(chunk.size) + static_cast<long>(chunk.size & 1);
  }
}

// The bytes of a data chunk the file holds, and the bytes it declares: a
// size of 0 or 0xFFFFFFFF, as written by a program that could not seek
// back, runs to the end of the file.
void DataBytes(TagFile& file, const Chunk& data, uint64_t& held, uint64_t& declared) {
  const uint64_t there = static_cast<uint64_t>(std::max(0L, file.length() - data.data));
  declared = data.size == 0 || data.size == 0xFFFFFFFFu ? there : data.size;
  held = std::min(declared, there);
}

// The length of PCM audio of `held` and `declared` bytes at `byteRate`.
void SetPcmLength(AudioProperties& properties, uint64_t held, uint64_t declared, uint64_t byteRate) {
  if (byteRate == 0) return;
  const auto ms = [&](uint64_t bytes) { return static_cast<int64_t>((bytes * 1000 + byteRate / 2) / byteRate); };
  SetLength(properties, ms(held), ms(declared));
  if (held == 0 && declared == 0) properties.problem = kNoAudioFrames;
}

// The sample rate of an 80-bit IEEE extended number, whole.
uint32_t ExtendedRate(std::string_view bytes) {
  if (bytes.size() < 10) return 0;
  const unsigned int exponent = static_cast<unsigned int>(BigEndian(bytes, 0, 2)) & 0x7FFF;
  const uint64_t mantissa = BigEndian(bytes, 2, 8);
  const int shift = 16383 + 63 - static_cast<int>(exponent);
  if (shift <= 0 || shift > 63 || (bytes[0] & 0x80) != 0) return 0;
  const uint64_t rate = (mantissa + (uint64_t{1} << (shift - 1))) >> shift;
  return rate > UINT32_MAX ? 0 : static_cast<uint32_t>(rate);
}

}  // namespace

bool ReadWavProperties(TagFile& file, AudioProperties& properties) {
  if (!file.StartsWith(0, "RIFF") || !file.StartsWith(8, "WAVE")) return false;
  std::optional<Chunk> data;
  std::string format;
  WalkAllChunks(file, false, [&](const Chunk& chunk) {
    if (chunk.name == "fmt " && format.empty()) format = file.Peek(chunk.data, std::min(chunk.size, 40u));
    if (chunk.name == "data" && !data) data = chunk;
    return data && !format.empty();
  });
  properties.codec = AudioCodec::kUnknown;
  unsigned int tag = static_cast<unsigned int>(LittleEndian(format, 0, 2));
  if (tag == 0xFFFE && format.size() >= 26) tag = static_cast<unsigned int>(LittleEndian(format, 24, 2));
  const unsigned int bits = static_cast<unsigned int>(LittleEndian(format, 14, 2));
  if (format.size() >= 16 && (tag == 1 || tag == 3)) {
    properties.codec = AudioCodec::kPcm;
    properties.lossless = true;
    properties.bits = static_cast<uint8_t>(std::min(bits, 255u));
  } else if (tag == 0x55) {
    properties.codec = AudioCodec::kMp3;
  }
  properties.sampleRate = LittleEndian32(format, 4);
  const uint32_t byteRate = LittleEndian32(format, 8);
  properties.bitrate = static_cast<uint32_t>((static_cast<uint64_t>(byteRate) * 8 + 500) / 1000);
  if (!data) {
    properties.problem = kNoAudioFrames;
    return true;
  }
  uint64_t held = 0, declared = 0;
  DataBytes(file, *data, held, declared);
  SetPcmLength(properties, held, declared, byteRate);
  return true;
}

bool ReadAiffProperties(TagFile& file, AudioProperties& properties) {
  if (!file.StartsWith(0, "FORM") || !(file.StartsWith(8, "AIFF") || file.StartsWith(8, "AIFC"))) return false;
  const bool compressed = file.StartsWith(8, "AIFC");
  std::optional<Chunk> sound;
  std::string common;
  WalkAllChunks(file, true, [&](const Chunk& chunk) {
    if (chunk.name == "COMM" && common.empty()) common = file.Peek(chunk.data, std::min(chunk.size, 22u));
    if (chunk.name == "SSND" && !sound) sound = chunk;
    return sound && !common.empty();
  });
  const unsigned int channels = static_cast<unsigned int>(BigEndian(common, 0, 2));
  const uint32_t frames = BigEndian32(common, 2);
  const unsigned int bits = static_cast<unsigned int>(BigEndian(common, 6, 2));
  properties.sampleRate = ExtendedRate(std::string_view(common).substr(std::min<size_t>(8, common.size())));
  // Uncompressed AIFC holds PCM too, in either byte order, or as floats.
  const std::string_view type = compressed && common.size() >= 22 ? std::string_view(common).substr(18, 4) : "NONE";
  properties.codec = AudioCodec::kUnknown;
  for (const char* pcm : {"NONE", "none", "sowt", "twos", "fl32", "FL32", "fl64", "FL64", "in24", "in32", "raw "})
    if (type == pcm) properties.codec = AudioCodec::kPcm;
  if (properties.codec == AudioCodec::kPcm) {
    properties.lossless = true;
    properties.bits = static_cast<uint8_t>(std::min(bits, 255u));
  }
  const uint64_t frameBytes = static_cast<uint64_t>(channels) * ((bits + 7) / 8);
  const uint64_t byteRate = frameBytes * properties.sampleRate;
  properties.bitrate = static_cast<uint32_t>(std::min<uint64_t>((byteRate * 8 + 500) / 1000, UINT32_MAX));
  if (!sound || common.size() < 18) {
    properties.problem = kNoAudioFrames;
    return true;
  }
  uint64_t held = 0, declared = 0;
  DataBytes(file, *sound, held, declared);
  // The sound data begins with its offset and block size.
  const uint64_t skip = 8 + BigEndian32(file.Peek(sound->data, 4));
  held = held > skip ? held - skip : 0;
  declared = frames * frameBytes;
  if (properties.codec != AudioCodec::kPcm) {
    // Compressed audio: its frames say the length, the bytes the bitrate.
    properties.durationMs = SamplesMs(frames, properties.sampleRate);
    properties.bitrate = Kbps(held, properties.durationMs);
    return true;
  }
  SetPcmLength(properties, std::min(held, declared), declared, byteRate);
  return true;
}

bool ReadWavNames(TagFile& file, std::string& artist, std::string& title) {
  if (!file.StartsWith(0, "RIFF") || !file.StartsWith(8, "WAVE")) return false;
  std::optional<Chunk> id3, info;
  WalkChunks(file, false, [&](const Chunk& chunk) {
    if (IsId3Chunk(chunk) && !id3) id3 = chunk;
    if (chunk.name == "LIST" && !info && file.StartsWith(chunk.data, "INFO")) info = chunk;
    return id3 && info;
  });
  return (id3 && ReadId3v2NamesAt(file, id3->data, artist, title)) ||
         (info && ReadInfoNames(file, info->data, info->size, artist, title));
}

bool ReadAiffNames(TagFile& file, std::string& artist, std::string& title) {
  if (!file.StartsWith(0, "FORM") || !(file.StartsWith(8, "AIFF") || file.StartsWith(8, "AIFC"))) return false;
  std::optional<Chunk> id3;
  WalkChunks(file, true, [&](const Chunk& chunk) {
    if (IsId3Chunk(chunk)) id3 = chunk;
    return id3.has_value();
  });
  return id3 && ReadId3v2NamesAt(file, id3->data, artist, title);
}

}  // namespace tunevault::tagread
