#include "tags/mp3tags.h"

#include <taglib/id3v2header.h>
#include <taglib/mpegheader.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/id3v2names.h"
#include "tags/songtags.h"
#include "tags/tailtags.h"

namespace tunevault::tagread {

namespace {

// How far past its ID3v2 tags a file's first audio frame may begin. Some
// taggers leave unaccounted padding there; audio that begins later than
// this is taken for no audio, which also keeps a file that is not of the
// format from being read to its end in search of a frame.
constexpr long kMaxGapBeforeAudio = 64 * 1024;
// ID3v2 tags in a row at the start of a file that are skipped over.
constexpr int kMaxLeadingTags = 4;

// Where the audio begins: after the ID3v2 tags at the file's start.
long AudioStart(TagFile& file, const std::optional<TagLib::ID3v2::Header>& id3v2) {
  long audio = 0;
  if (id3v2 && id3v2->tagSize() != 0) {
    audio = static_cast<long>(id3v2->completeTagSize());
    for (int i = 1; i < kMaxLeadingTags; ++i) {
      std::optional<TagLib::ID3v2::Header> next;
  ReadId3v2Header(file, audio, next);
      if (!next || next->tagSize() == 0) break;
      audio += static_cast<long>(next->completeTagSize());
    }
  }
  return audio;
}

// Where the first frame that `valid` accepts begins within
// kMaxGapBeforeAudio bytes of `audio`, `valid` being given the byte after a
// 0xFF byte and where that 0xFF byte is; -1 when none does.
template <typename Valid>
long FindFrame(TagFile& file, long audio, Valid valid) {
  // Read in blocks: in almost every file the first frame is right there.
  constexpr long kBlock = 1024;
  for (long at = audio; at < audio + kMaxGapBeforeAudio; at += kBlock) {
    const TagLib::ByteVector block = file.ReadAt(at, kBlock + 1);  // one more: a sync across the end
    for (unsigned int i = 0; i + 1 < block.size(); ++i) {
      if (static_cast<unsigned char>(block[i]) == 0xFF &&
          valid(static_cast<unsigned char>(block[i + 1]), at + static_cast<long>(i)))
        return at + static_cast<long>(i);
    }
    if (block.size() <= static_cast<unsigned int>(kBlock)) break;  // the end of the file
  }
  return -1;
}

// A valid MPEG audio frame header, followed by a matching one.
long FindMpegFrame(TagFile& file, long audio) {
  return FindFrame(file, audio, [&](unsigned char second, long at) {
    return (second & 0xE0) == 0xE0 && TagLib::MPEG::Header(&file, at, true).isValid();
  });
}

// An ADTS header (sync, layer 0, a sampling index in use, a frame length
// that holds its header) whose frame is followed by the next one's sync,
// or by the file's end.
long FindAdtsFrame(TagFile& file, long audio) {
  return FindFrame(file, audio, [&](unsigned char second, long at) {
    if ((second & 0xF6) != 0xF0) return false;
    const TagLib::ByteVector header = file.ReadAt(at, 7);
    if (header.size() < 7) return false;
    const auto byte = [&](unsigned int n) { return static_cast<unsigned char>(header[n]); };
    if ((byte(1) & 0xF6) != 0xF0 || ((byte(2) >> 2) & 0x0F) > 12) return false;
    const long length = static_cast<long>((byte(3) & 0x03) << 11 | byte(4) << 3 | byte(5) >> 5);
    if (length < 7) return false;
    if (at + length >= file.length()) return at + length == file.length();
    const TagLib::ByteVector next = file.ReadAt(at + length, 2);
    return next.size() == 2 && static_cast<unsigned char>(next[0]) == 0xFF &&
           (static_cast<unsigned char>(next[1]) & 0xF6) == 0xF0;
  });
}

// Whether nothing but padding follows the tags at the file's start up to
// its end: a file of tags that holds no audio.
bool OnlyTags(TagFile& file, const std::optional<TagLib::ID3v2::Header>& id3v2, long audio) {
  if (!id3v2 || audio > file.length() || file.length() - audio > kMaxGapBeforeAudio) return false;
  for (long at = audio; at < file.length(); at += 4096) {
    const std::string_view bytes = file.Peek(at, 4096);
    if (bytes.empty()) break;
    if (bytes.find_first_not_of('\0') != std::string_view::npos) return false;
  }
  return true;
}

// The streams whose first frame a TagFile keeps for the properties.
constexpr int kMpegFrames = 1, kAdtsFrames = 2;

long AudioStartOf(TagFile& file) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  return AudioStart(file, id3v2);
}

}  // namespace

namespace {

// The names of a stream of frames that `findFrame` finds after the ID3v2
// tags at the file's start, whose first frame the file keeps as `frames`:
// from the ID3v2 tags, else from those at its end; none where no frame is
// found.
template <class FindFrame>
bool ReadFramedNames(TagFile& file, const FindFrame& findFrame, int frames, std::string& artist, std::string& title) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  const long frame = findFrame(file, AudioStart(file, id3v2));
  file.KeepFirstFrame(frames, frame);
  if (frame < 0) return false;
  return (id3v2 && ReadId3v2Names(file, 0, *id3v2, artist, title)) || ReadTailNames(file, artist, title);
}

}  // namespace

bool ReadMp3Names(TagFile& file, std::string& artist, std::string& title) {
  return ReadFramedNames(file, FindMpegFrame, kMpegFrames, artist, title);
}

bool ReadAacNames(TagFile& file, std::string& artist, std::string& title) {
  return ReadFramedNames(file, FindAdtsFrame, kAdtsFrames, artist, title);
}

namespace {

// What a VBR file's first frame declares: the count of frames (and of
// bytes) in a Xing or Info header after the side information, or in a
// VBRI header 32 bytes after the frame header; none (0) in other files.
struct VbrCounts {
  uint64_t frames = 0, bytes = 0;
  bool constant = false;  // an Info header: a Xing header that says the bitrate is constant
};

VbrCounts ReadVbrCounts(TagFile& file, long frame, const TagLib::MPEG::Header& header) {
  const bool mpeg1 = header.version() == TagLib::MPEG::Header::Version1;
  const bool mono = header.channelMode() == TagLib::MPEG::Header::SingleChannel;
  const long sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const std::string xing(file.Peek(frame + 4 + sideInfo, 16));
  const std::string vbri(file.Peek(frame + 36, 18));
  VbrCounts counts;
  counts.constant = xing.size() >= 8 && xing.compare(0, 4, "Info") == 0;
  if (xing.size() >= 8 && (xing.compare(0, 4, "Xing") == 0 || counts.constant)) {
    const uint32_t flags = BigEndian32(xing, 4);
    size_t at = 8;
    if ((flags & 1) != 0) counts.frames = BigEndian32(xing, at), at += 4;
    if ((flags & 2) != 0) counts.bytes = BigEndian32(xing, at);
  } else if (vbri.size() >= 18 && vbri.compare(0, 4, "VBRI") == 0) {
    counts.bytes = BigEndian32(vbri, 10);
    counts.frames = BigEndian32(vbri, 14);
  }
  return counts;
}

// The length and the bitrate from the frame count a VBR header declares,
// the file holding `held` bytes of audio: a file shorter than the bytes
// declared holds that part of the length.
void SetVbrLength(AudioProperties& properties, const TagLib::MPEG::Header& header, const VbrCounts& counts,
                  uint64_t held) {
  const int64_t declared =
      SamplesMs(counts.frames * static_cast<uint64_t>(header.samplesPerFrame()), properties.sampleRate);
  const int64_t heldMs = counts.bytes > held ? static_cast<int64_t>(static_cast<double>(declared) *
                                                                    static_cast<double>(held) /
                                                                    static_cast<double>(counts.bytes))
                                             : declared;
  SetLength(properties, heldMs, declared);
  properties.bitrate = counts.constant && header.bitrate() > 0
                           ? static_cast<uint32_t>(header.bitrate())
                           : Kbps(counts.bytes != 0 ? std::min(counts.bytes, held) : held, properties.durationMs);
}

}  // namespace

bool ReadMp3Properties(TagFile& file, AudioProperties& properties) {
  long frame = -1;
  if (!file.FirstFrame(kMpegFrames, frame)) frame = FindMpegFrame(file, AudioStartOf(file));
  if (frame < 0) {
    // A file of ID3v2 tags and padding alone is an MP3 file with no audio.
    std::optional<TagLib::ID3v2::Header> id3v2;
    ReadId3v2Header(file, 0, id3v2);
    if (!OnlyTags(file, id3v2, AudioStart(file, id3v2))) return false;
    properties.codec = AudioCodec::kMp3;
    properties.problem = kNoAudioFrames;
    return true;
  }
  const TagLib::MPEG::Header header(&file, frame, false);
  properties.codec = AudioCodec::kMp3;
  properties.lossless = false;
  properties.bits = 0;
  properties.sampleRate = static_cast<uint32_t>(header.sampleRate());
  const uint64_t held = static_cast<uint64_t>(file.length() - frame);
  const VbrCounts counts = ReadVbrCounts(file, frame, header);
  if (counts.frames != 0 && header.samplesPerFrame() > 0) {
    SetVbrLength(properties, header, counts, held);
    return true;
  }
  // A constant bitrate: the file's size gives the length.
  properties.bitrate = static_cast<uint32_t>(std::max(0, header.bitrate()));
  if (properties.bitrate != 0) properties.durationMs = static_cast<int64_t>(held * 8 / properties.bitrate);
  return true;
}

bool ReadAacProperties(TagFile& file, AudioProperties& properties) {
  long frame = -1;
  if (!file.FirstFrame(kAdtsFrames, frame)) frame = FindAdtsFrame(file, AudioStartOf(file));
  if (frame < 0) return false;
  properties.codec = AudioCodec::kAac;
  properties.lossless = false;
  properties.bits = 0;
  const std::string_view first = file.Peek(frame, 7);
  properties.sampleRate = first.size() >= 3 ? kMpeg4SampleRates[(static_cast<unsigned char>(first[2]) >> 2) & 0x0F] : 0;
  // An ADTS stream declares no length: the frames of the first page give
  // the bytes a frame of 1024 samples takes, which the file's size divides.
  uint64_t frames = 0, bytes = 0;
  for (long at = frame; frames < 64;) {
    const std::string_view header = file.Peek(at, 7);
    if (header.size() < 7 || static_cast<unsigned char>(header[0]) != 0xFF) break;
    const auto byte = [&](size_t n) { return static_cast<unsigned char>(header[n]); };
    const long size = static_cast<long>((byte(3) & 0x03) << 11 | byte(4) << 3 | byte(5) >> 5);
    if (size < 7 || at + size > frame + 4096) break;
    frames += (byte(6) & 0x03) + 1u;
    bytes += static_cast<uint64_t>(size);
    at += size;
  }
  const uint64_t held = static_cast<uint64_t>(file.length() - frame);
  if (frames == 0 || bytes == 0 || properties.sampleRate == 0) {
    properties.bitrate = 0;
    return true;
  }
  const double frameCount = static_cast<double>(held) / static_cast<double>(bytes) * static_cast<double>(frames);
  const uint64_t samples = static_cast<uint64_t>(std::min(frameCount, 1.0e15)) * 1024;
  properties.durationMs = SamplesMs(samples, properties.sampleRate);
  properties.bitrate = Kbps(held, properties.durationMs);
  return true;
}

}  // namespace tunevault::tagread

namespace tunevault {

bool ReadSongTags(int dirfd, const char* name, std::string& artist, std::string& title, int64_t* bytes,
                  AudioProperties* properties) {
  if (properties == nullptr) return tagread::ReadNamesWith(tagread::ReadMp3Names, dirfd, name, artist, title, bytes);
  return tagread::ReadNamesAndProperties(tagread::ReadMp3Names, "mp3", dirfd, name, artist, title, bytes, *properties);
}

}  // namespace tunevault
