// AudioProperties: what an audio file holds, as its own headers say it,
// beside the names of its tags: the codec, whether it is lossless, its
// average bitrate, sample rate, bit depth and length, its album and track
// number, and in words what is wrong with a file that is not the audio its
// name promises.
//
// ReadAudioProperties opens `name` in the folder `dirfd` (or AT_FDCWD and a
// path) read-only, as ReadAudioTags does (tags/audiotags.h), and reads only
// headers, never the audio itself: MP3 (the Xing, Info or VBRI frame of a
// VBR file, else the first frame and the file's size), ADTS AAC (its first
// frame and the size), FLAC STREAMINFO, MP4 (mdhd, stsd with its esds or
// alac box), Ogg Vorbis, Opus and FLAC (the identification header and the
// last page's granule position, less Opus's pre-skip), ASF file and stream
// properties, RIFF fmt and data, AIFF COMM and SSND, and the headers of
// WavPack, Monkey's Audio and Musepack. The codec is judged by what the file
// holds, not by its extension: an .m4a is AAC or ALAC, a .wma WMA or WMA
// Lossless, an .ogg any codec Ogg carries, and an MP3 named .flac is an MP3
// (with the problem "not a FLAC file").
//
// Units and what "not known" means, field by field:
//   codec       kUnknown when the file holds no audio this reader knows.
//   lossless    whether the codec keeps every sample (PCM, FLAC, ALAC, WMA
//               Lossless, Monkey's Audio, WavPack unless it is hybrid).
//   bitrate     the average over the whole audio, in kbit/s (1000 bit/s),
//               rounded to the nearest whole; 0 when not known.
//   sampleRate  in Hz; 0 when not known.
//   bits        bits per sample of lossless audio; 0 for lossy audio, whose
//               samples have no depth, or when not known.
//   durationMs  the audio's length in milliseconds, rounded; -1 when not
//               known.
//   album       the album's name from the file's tags, as UTF-8 without
//               white space at either end; empty when the tags hold none.
//   track       the track number from the tags ("3" and "3/12" give 3);
//               0 when the tags hold none.
//   problem     empty for a file that is the audio its extension names;
//               otherwise one of, in this order of precedence:
//                 "empty file"                 no bytes at all
//                 "not a FLAC file"            (for .flac; each extension
//                                              names its format) the bytes
//                                              are of another format or none
//                 "no audio frames"            the headers are there, the
//                                              audio is not
//                 "cut short: 12.0 of 30.0 s"  the audio ends well before
//                                              its header says it does (a
//                                              cut download): more than
//                                              half a second and 1% early
//                 "cut short after 12.0 s"     the same where the format
//                                              declares no length (an Ogg
//                                              stream without its last page)
//                 "cut short"                  the same where the length is
//                                              not known at all (an MP4 file
//                                              cut before its moov atom)
//
// A file that cannot be opened or is no plain file gives false and leaves
// `properties` as it was; every file that opens gives true, whatever its
// bytes hold (its problem then says what is wrong). Headers that claim more
// than a file can hold are taken for what the file holds, never trusted
// for memory. Safe on several threads at once; nothing is ever written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tunevault {

enum class AudioCodec : uint8_t {
  kUnknown = 0,
  kMp3,
  kAac,
  kAlac,
  kFlac,
  kVorbis,
  kOpus,
  kWma,
  kWmaLossless,
  kPcm,
  kWavPack,
  kApe,
  kMusepack,
};

// The codec as records name it: "mp3", "aac", "alac", "flac", "vorbis",
// "opus", "wma", "wmalossless", "pcm", "wavpack", "ape", "musepack"; empty
// for kUnknown.
std::string_view AudioCodecName(AudioCodec codec);

// The codec a record names (exactly as above); kUnknown for any other text.
AudioCodec AudioCodecNamed(std::string_view name);

// Whether the codec always keeps every sample (WavPack does unless hybrid,
// which AudioProperties::lossless says per file).
bool IsLosslessCodec(AudioCodec codec);

struct AudioProperties {
  AudioCodec codec = AudioCodec::kUnknown;
  bool lossless = false;
  uint32_t bitrate = 0;     // kbit/s
  uint32_t sampleRate = 0;  // Hz
  uint8_t bits = 0;         // of lossless audio only
  int64_t durationMs = -1;  // -1: not known
  uint32_t track = 0;       // 0: none
  std::string album;
  std::string problem;

  // Whether a reader looked at the file: a known codec or a problem.
  bool Read() const { return codec != AudioCodec::kUnknown || !problem.empty(); }
  bool operator==(const AudioProperties&) const = default;
};

bool ReadAudioProperties(int dirfd, const char* name, AudioProperties& properties, int64_t* bytes = nullptr);

// The problem texts, for readers and for what reads records back.
std::string CutShortText(int64_t heldMs, int64_t declaredMs);  // declaredMs < 0: "cut short after ..."

}  // namespace tunevault
