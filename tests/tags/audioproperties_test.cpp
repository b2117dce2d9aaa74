// ReadAudioProperties on real audio that ffmpeg makes in every format it
// writes, against what ffprobe reads from the same files (and TagLib's own
// audio properties as a second opinion), and on files that are not what
// their names say: empty, of another format, cut short.
#include "tags/audioproperties.h"

#include <taglib/tag.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tags/audiotags.h"
#include "tags/formatproperties.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/audiofixtures.h"

namespace {

using tunevault::AudioCodec;
using tunevault::AudioCodecName;
using tunevault::AudioProperties;

// What ffprobe says of a file's first audio stream.
struct Probe {
  std::string codec;  // as AudioCodecName names it
  uint32_t rate = 0;
  unsigned int bits = 0;
  double seconds = 0;
  double kbps = 0;  // of the stream's packets over its length
};

std::string CodecOfFfprobe(const std::string& name) {
  if (name.rfind("pcm_", 0) == 0) return "pcm";
  if (name == "wmav1" || name == "wmav2" || name == "wmapro") return "wma";
  if (name == "musepack7" || name == "musepack8") return "musepack";
  return name;
}

Probe RunFfprobe(const std::string& path) {
  Probe probe;
  std::map<std::string, std::string> values;
  std::istringstream lines(audiofixtures::Capture(
      {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
       "stream=codec_name,sample_rate,bits_per_raw_sample,bits_per_sample,duration:format=duration", "-of",
       "default=nw=1", path}));
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (value == "N/A") continue;
    // The stream's duration where it gives one, before the file's.
    if (values.count(key) == 0) values[key] = value;
  }
  probe.codec = CodecOfFfprobe(values["codec_name"]);
  probe.rate = static_cast<uint32_t>(std::atol(values["sample_rate"].c_str()));
  const unsigned int raw = static_cast<unsigned int>(std::atoi(values["bits_per_raw_sample"].c_str()));
  probe.bits = raw != 0 ? raw : static_cast<unsigned int>(std::atoi(values["bits_per_sample"].c_str()));
  probe.seconds = std::atof(values["duration"].c_str());
  std::istringstream sizes(audiofixtures::Capture(
      {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=size", "-of", "csv=p=0", path}));
  double bytes = 0;
  for (std::string line; std::getline(sizes, line);) bytes += std::atof(line.c_str());
  if (probe.seconds > 0) probe.kbps = bytes * 8 / probe.seconds / 1000;
  return probe;
}

AudioProperties Read(const std::string& path) {
  AudioProperties properties;
  EXPECT_TRUE(tunevault::ReadAudioProperties(AT_FDCWD, path.c_str(), properties)) << path;
  return properties;
}

// One file of each kind ffmpeg makes: 2 seconds of stereo noise.
struct Made {
  const char* name;  // the file's name, whose extension names its format
  std::vector<std::string> ffmpeg;
  uint32_t rate;
  AudioCodec codec;
  unsigned int bits;  // 0 for lossy audio
  // Whether TagLib's bitrate and rate are worth comparing: TagLib takes
  // an ALAC file's bitrate from the encoder's declared bitrate, and the
  // rate of AAC in MP4 from a 16-bit field that 96 kHz overflows.
  bool taglibAgrees = true;
};

const std::vector<Made>& MadeFiles() {
  static const std::vector<Made> files = {
      {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100, AudioCodec::kMp3, 0},
      {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 48000, AudioCodec::kMp3, 0},
      {"low.mp3", {"-c:a", "libmp3lame", "-b:a", "64k", "-ac", "1"}, 22050, AudioCodec::kMp3, 0},
      {"notag.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"}, 44100, AudioCodec::kMp3, 0},
      {"adts.aac", {"-c:a", "aac", "-b:a", "160k", "-f", "adts"}, 44100, AudioCodec::kAac, 0},
      {"adts48.aac", {"-c:a", "aac", "-b:a", "96k", "-f", "adts"}, 48000, AudioCodec::kAac, 0},
      {"aac.m4a", {"-c:a", "aac", "-b:a", "192k"}, 44100, AudioCodec::kAac, 0},
      {"faststart.m4a", {"-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"}, 48000, AudioCodec::kAac, 0},
      {"hires.m4a", {"-c:a", "aac", "-b:a", "256k"}, 96000, AudioCodec::kAac, 0, false},
      {"alac.m4a", {"-c:a", "alac", "-sample_fmt", "s16p"}, 44100, AudioCodec::kAlac, 16, false},
      {"alac24.m4a", {"-c:a", "alac", "-sample_fmt", "s32p"}, 96000, AudioCodec::kAlac, 24, false},
      {"vorbis.ogg", {"-c:a", "libvorbis", "-q:a", "5"}, 44100, AudioCodec::kVorbis, 0},
      {"vorbis48.ogg", {"-c:a", "libvorbis", "-b:a", "192k"}, 48000, AudioCodec::kVorbis, 0},
      {"opus.opus", {"-c:a", "libopus", "-b:a", "96k"}, 48000, AudioCodec::kOpus, 0},
      {"opus-in.ogg", {"-c:a", "libopus", "-b:a", "64k", "-vbr", "off"}, 48000, AudioCodec::kOpus, 0},
      {"flac.oga", {"-c:a", "flac", "-sample_fmt", "s16"}, 44100, AudioCodec::kFlac, 16},
      {"wma2.wma", {"-c:a", "wmav2", "-b:a", "128k"}, 44100, AudioCodec::kWma, 0},
      {"wma1.wma", {"-c:a", "wmav1", "-b:a", "96k"}, 32000, AudioCodec::kWma, 0},
      {"cd.wv", {"-c:a", "wavpack", "-sample_fmt", "s16p"}, 44100, AudioCodec::kWavPack, 16},
      {"hires.wv", {"-c:a", "wavpack", "-sample_fmt", "s32p", "-bits_per_raw_sample", "24"}, 96000, AudioCodec::kWavPack, 24},
      {"cd.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, 44100, AudioCodec::kFlac, 16},
      {"hires.flac", {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, 96000, AudioCodec::kFlac, 24},
      {"cd.wav", {"-c:a", "pcm_s16le"}, 44100, AudioCodec::kPcm, 16},
      {"studio.wav", {"-c:a", "pcm_s24le"}, 48000, AudioCodec::kPcm, 24},
      {"cd.aiff", {"-c:a", "pcm_s16be"}, 44100, AudioCodec::kPcm, 16},
      {"hires.aif", {"-c:a", "pcm_s24be", "-f", "aiff"}, 88200, AudioCodec::kPcm, 24},
  };
  return files;
}

unsigned int TrackOf(const Made& made) { return static_cast<unsigned int>(&made - MadeFiles().data()) + 1; }

void Encode(const std::string& path, const Made& made) {
  std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      audiofixtures::NoiseSource(2, made.rate), "-ac", "2"};
  command.insert(command.end(), made.ffmpeg.begin(), made.ffmpeg.end());
  // Tags that name the album and the track, as a ripper writes them.
  command.insert(command.end(), {"-metadata", "artist=Band", "-metadata", "title=Tune", "-metadata",
                                 std::string("album=  Album of ") + made.name + " ", "-metadata",
                                 "track=" + std::to_string(TrackOf(made)) + "/20"});
  if (path.size() > 5 && (path.substr(path.size() - 4) == ".aac" || path.find(".aif") != std::string::npos))
    command.insert(command.end(), {"-write_id3v2", "1"});
  command.push_back(path);
  if (!audiofixtures::Run(command)) throw std::runtime_error("ffmpeg cannot make " + path);
}

// Little-endian numbers and random bytes for the headers the tests build.
std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return out;
}

std::string Noise(size_t bytes, unsigned int seed) {
  std::mt19937 random(seed);
  std::string out(bytes, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// A Monkey's Audio file of the current layout: descriptor, header, seek
// table, then frames of noise.
std::string MonkeysAudio(uint32_t rate, unsigned int bits, uint32_t frames, uint32_t finalBlocks) {
  constexpr uint32_t kFrameBytes = 60000, kBlocksPerFrame = 73728;
  const std::string data = Noise(frames * kFrameBytes, 7);
  std::string seek;
  for (uint32_t i = 0; i < frames; ++i) seek += Le(52 + 24 + 4 * frames + i * kFrameBytes, 4);
  std::string file = "MAC " + Le(3990, 2) + Le(0, 2) + Le(52, 4) + Le(24, 4) + Le(seek.size(), 4) + Le(0, 4) +
                     Le(data.size(), 4) + Le(0, 4) + Le(0, 4) + std::string(16, '\0');
  file += Le(2000, 2) + Le(0, 2) + Le(kBlocksPerFrame, 4) + Le(finalBlocks, 4) + Le(frames, 4) + Le(bits, 2) +
          Le(2, 2) + Le(rate, 4);
  return file + seek + data;
}

// A Musepack SV8 stream: the mark, a stream header, audio packets of noise
// and the stream's end.
std::string MusepackSv8(uint64_t samples) {
  const auto number = [](uint64_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
  };
  const auto packet = [&](const char* key, const std::string& payload) {
    for (size_t n = 1;; ++n)
      if (number(2 + n + payload.size()).size() == n) return key + number(2 + n + payload.size()) + payload;
  };
  std::string file = "MPCK" + packet("SH", std::string("\x01\0\0\0\x08", 5) + number(samples) + number(0) + "\x1a\x18");
  for (unsigned int i = 0; i < 20; ++i) file += packet("AP", Noise(2000, i));
  return file + packet("SE", "");
}

// A Musepack SV7 stream at 44.1 kHz: its header and frames of noise.
std::string MusepackSv7(uint32_t frames) {
  return "MP+\x17" + Le(frames, 4) + Le(0, 4) + std::string(16, '\0') + Noise(40000, 9);
}

// Formats ffmpeg reads but cannot write, built by hand as their encoders
// write their headers, and WMA Lossless as a WMA file (`wma`) that says it
// is.
struct Stub {
  const char* name;
  std::string bytes;
  AudioCodec codec;
  uint32_t rate;
  unsigned int bits;
  bool packetBitrate;  // ffprobe's packets are the audio's bytes
  bool probed = true;  // ffprobe reads it (it will not open a stream of
                       // WMA Lossless without that codec's own set-up)
};

std::vector<Stub> Stubs(const std::string& wma) {
  std::string lossless = ReadWholeFile(wma);
  const size_t codec = lossless.find(std::string("\x61\x01\x02\x00\x44\xAC\x00\x00", 8));
  if (codec == std::string::npos) throw std::runtime_error("no WMA codec in " + wma);
  lossless[codec] = '\x63';
  return {
      {"cd.ape", MonkeysAudio(44100, 16, 3, 20000), AudioCodec::kApe, 44100, 16, true},
      {"hires.ape", MonkeysAudio(96000, 24, 3, 5000), AudioCodec::kApe, 96000, 24, true},
      {"sv8.mpc", MusepackSv8(88200), AudioCodec::kMusepack, 44100, 0, true},
      {"sv7.mpc", MusepackSv7(76), AudioCodec::kMusepack, 44100, 0, false},
      {"lossless.wma", lossless, AudioCodec::kWmaLossless, 44100, 16, false, false},
  };
}

class AudioPropertiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!audiofixtures::HaveFfmpeg()) return;
    tree_ = new FixtureTree;
    tree_->Folder("made");
    std::vector<std::future<void>> encodings;
    for (const Made& made : MadeFiles())
      encodings.push_back(std::async(std::launch::async, [&made] { Encode(Path(made.name), made); }));
    for (auto& encoding : encodings) encoding.get();
    for (const Stub& stub : Stubs(Path("wma2.wma"))) WriteWholeFile(Path(stub.name), stub.bytes);
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  void SetUp() override {
    if (!audiofixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }
  static std::string Path(const std::string& name) { return tree_->Path("made/" + name); }

  static inline FixtureTree* tree_ = nullptr;
};

TEST_F(AudioPropertiesTest, MatchesFfprobeOnEveryFormatFfmpegWrites) {
  for (const Made& made : MadeFiles()) {
    const std::string path = Path(made.name);
    SCOPED_TRACE(path);
    const Probe probe = RunFfprobe(path);
    const AudioProperties read = Read(path);
    // The file is what it was made as, as ffprobe reads it too.
    EXPECT_EQ(AudioCodecName(read.codec), AudioCodecName(made.codec));
    EXPECT_EQ(AudioCodecName(read.codec), probe.codec);
    EXPECT_EQ(read.lossless, made.bits != 0);
    EXPECT_EQ(read.sampleRate, probe.rate);
    EXPECT_EQ(read.sampleRate, made.rate);
    EXPECT_EQ(read.bits, made.bits);
    if (made.bits != 0) {
      EXPECT_EQ(read.bits, probe.bits);
    }
    EXPECT_NEAR(static_cast<double>(read.durationMs) / 1000, probe.seconds, 0.25);
    EXPECT_NEAR(read.bitrate, probe.kbps, probe.kbps * 0.10);
    EXPECT_EQ(read.problem, "");
    if (std::getenv("AUDIO_PROPERTIES_SHOW") != nullptr)
      std::printf("%-12s %-8s %6u %2u %8.3f %8.1f   ffprobe %-8s %6u %2u %8.3f %8.1f\n", made.name,
                  std::string(AudioCodecName(read.codec)).c_str(), read.sampleRate, read.bits,
                  static_cast<double>(read.durationMs) / 1000, static_cast<double>(read.bitrate), probe.codec.c_str(),
                  probe.rate, probe.bits, probe.seconds, probe.kbps);
    // TagLib's properties agree, where TagLib reads the format.
    const TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (file.audioProperties() == nullptr || file.audioProperties()->lengthInMilliseconds() == 0) continue;
    EXPECT_NEAR(static_cast<double>(read.durationMs), file.audioProperties()->lengthInMilliseconds(), 250);
    if (!made.taglibAgrees) continue;
    EXPECT_EQ(read.sampleRate, static_cast<uint32_t>(file.audioProperties()->sampleRate()));
    EXPECT_NEAR(read.bitrate, file.audioProperties()->bitrate(), file.audioProperties()->bitrate() * 0.10);
  }
}

// The length of an Ogg stream comes from its last page, which the reader
// looks for backwards from the file's end a block at a time. Bytes after the
// stream move the last page's mark across every place a block can end: the
// length stays the stream's own.
TEST_F(AudioPropertiesTest, FindsTheLastOggPageWhereverItsMarkFallsInTheReads) {
  for (const char* name : {"vorbis.ogg", "opus.opus"}) {
    SCOPED_TRACE(name);
    const std::string whole = ReadWholeFile(Path(name));
    const AudioProperties plain = Read(Path(name));
    ASSERT_NEAR(static_cast<double>(plain.durationMs), 2000, 250);
    const std::string moved = Path(std::string("moved-") + name);
    WriteWholeFile(moved, whole);
    std::ofstream tail(moved, std::ios::binary | std::ios::app);
    for (size_t after = 1; after <= 4100; ++after) {
      tail.put('\0').flush();
      const AudioProperties read = Read(moved);
      ASSERT_EQ(read.durationMs, plain.durationMs) << after << " bytes after the stream";
    }
  }
}

// A tags read with properties gives the album and the track of the tag the
// names come from, as TagLib reads them, and the same names as without.
TEST_F(AudioPropertiesTest, ReadsTheAlbumAndTrackWithTheNames) {
  for (const Made& made : MadeFiles()) {
    const std::string path = Path(made.name);
    SCOPED_TRACE(path);
    std::string artist, title, plainArtist, plainTitle;
    AudioProperties read;
    const bool named = tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), artist, title, nullptr, &read);
    EXPECT_EQ(named, tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), plainArtist, plainTitle));
    EXPECT_EQ(artist, plainArtist);
    EXPECT_EQ(title, plainTitle);
    const bool tagged = std::string(made.name) != "notag.mp3";  // written without tags
    EXPECT_EQ(named, tagged);
    EXPECT_EQ(read.album, tagged ? std::string("Album of ") + made.name : "");
    EXPECT_EQ(read.track, tagged ? TrackOf(made) : 0);
    EXPECT_EQ(read.codec, made.codec);
    // TagLib reads the same, where it reads the format.
    const TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || file.tag() == nullptr || file.tag()->album().isEmpty()) continue;
    EXPECT_EQ(read.album, file.tag()->album().stripWhiteSpace().to8Bit(true));
    EXPECT_EQ(read.track, file.tag()->track());
  }
}

// The files of formats ffmpeg cannot write.
TEST_F(AudioPropertiesTest, MatchesFfprobeOnFilesFfmpegCannotWrite) {
  for (const Stub& stub : Stubs(Path("wma2.wma"))) {
    const std::string path = Path(stub.name);
    SCOPED_TRACE(path);
    const AudioProperties read = Read(path);
    EXPECT_EQ(read.codec, stub.codec);
    EXPECT_EQ(read.lossless, stub.bits != 0);
    EXPECT_EQ(read.sampleRate, stub.rate);
    EXPECT_EQ(read.bits, stub.bits);
    EXPECT_EQ(read.problem, "");
    if (stub.probed) {
      const Probe probe = RunFfprobe(path);
      EXPECT_EQ(AudioCodecName(read.codec), probe.codec);
      EXPECT_EQ(read.sampleRate, probe.rate);
      EXPECT_NEAR(static_cast<double>(read.durationMs) / 1000, probe.seconds, 0.25);
      if (stub.packetBitrate) {
        EXPECT_NEAR(read.bitrate, probe.kbps, probe.kbps * 0.10);
      }
    }
    const TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (file.audioProperties() == nullptr || file.audioProperties()->lengthInMilliseconds() == 0) continue;
    EXPECT_EQ(read.sampleRate, static_cast<uint32_t>(file.audioProperties()->sampleRate()));
    EXPECT_NEAR(static_cast<double>(read.durationMs), file.audioProperties()->lengthInMilliseconds(), 250);
    EXPECT_NEAR(read.bitrate, file.audioProperties()->bitrate(), file.audioProperties()->bitrate() * 0.10);
  }
}

// Files that are not what their names say are read all the same, and say
// what is wrong with them.
TEST_F(AudioPropertiesTest, NamesTheProblemOfABadFile) {
  struct Bad {
    const char* name;
    std::string bytes;
    const char* problem;
    AudioCodec codec;
  };
  const std::string id3 = "ID3\x03" + std::string(5, '\0') + "\x20" + std::string(32, '\0');
  const std::vector<Bad> bads = {
      {"empty.flac", "", "empty file", AudioCodec::kUnknown},
      {"empty.mp3", "", "empty file", AudioCodec::kUnknown},
      {"text.wav", std::string(5000, 'x'), "not a WAV file", AudioCodec::kUnknown},
      {"text.m4a", std::string(5000, 'x'), "not an MP4 file", AudioCodec::kUnknown},
      {"text.mpc", "MP", "not a Musepack file", AudioCodec::kUnknown},
      // Another format under the name: read as what it is.
      {"flac.aiff", ReadWholeFile(Path("cd.flac")), "not an AIFF file", AudioCodec::kFlac},
      {"mp3.flac", ReadWholeFile(Path("vbr.mp3")), "not a FLAC file", AudioCodec::kMp3},
      {"m4a.mp3", ReadWholeFile(Path("aac.m4a")), "not an MP3 file", AudioCodec::kAac},
      {"opus.wma", ReadWholeFile(Path("opus.opus")), "not a WMA file", AudioCodec::kOpus},
      {"wv.ape", ReadWholeFile(Path("cd.wv")), "not a Monkey's Audio file", AudioCodec::kWavPack},
      // The headers without the audio.
      {"tags.mp3", id3, "no audio frames", AudioCodec::kMp3},
      {"header.wav", ReadWholeFile(Path("cd.wav")).substr(0, ReadWholeFile(Path("cd.wav")).find("data") + 8),
       "cut short: 0.0 of 2.0 s", AudioCodec::kPcm},
      {"fmt.wav", ReadWholeFile(Path("cd.wav")).substr(0, 40), "no audio frames", AudioCodec::kPcm},
      {"metadata.flac", ReadWholeFile(Path("cd.flac")).substr(0, 200), "cut short: 0.0 of 2.0 s", AudioCodec::kFlac},
      // An Ogg page cut inside its own header: no end to judge its part by.
      {"page.oga",
       std::string("OggS\x00\x02\x00\x00ID3\x04\x00\x00\x00\x00\x00ITP\xc1\xce\xff\xff\xff\xf6\xff\xff\x00\x00\x00"
                   "\x00\x00\x00X\x00S",
                   37),
       "cut short", AudioCodec::kUnknown},
  };
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.name);
    WriteWholeFile(Path(bad.name), bad.bytes);
    const AudioProperties read = Read(Path(bad.name));
    EXPECT_EQ(read.problem, bad.problem);
    EXPECT_EQ(read.codec, bad.codec);
  }
  // Cut inside the last page's segment table: what the pages before it
  // hold plays.
  for (const char* name : {"opus.opus", "vorbis.ogg", "flac.oga"}) {
    SCOPED_TRACE(name);
    const std::string whole = ReadWholeFile(Path(name));
    const size_t lastPage = whole.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    ASSERT_GT(static_cast<unsigned char>(whole[lastPage + 26]), 0);
    WriteWholeFile(Path(std::string("table-") + name), whole.substr(0, lastPage + 27));
    const AudioProperties read = Read(Path(std::string("table-") + name));
    EXPECT_EQ(read.problem.substr(0, 9), "cut short");
    EXPECT_NE(read.problem, "cut short");  // with the length held
    EXPECT_GT(read.durationMs, 0);
    EXPECT_LT(read.durationMs, 2000);
  }
  // A file cut in half holds half of its length, where the format declares
  // a length (or ends its stream with a mark) to hold it against.
  struct Half {
    const char* name;
    const char* problem;
  };
  const std::vector<Half> halves = {
      {"cbr.mp3", "cut short: 1.0 of 2.0 s"},   {"vbr.mp3", "cut short: 1.0 of 2.0 s"},
      {"faststart.m4a", "cut short: 1.0 of 2.0 s"}, {"aac.m4a", "cut short"},
      {"alac24.m4a", "cut short"},               {"vorbis.ogg", "cut short after 1.0 s"},
      {"opus.opus", "cut short after 1.0 s"},    {"flac.oga", "cut short after 1.0 s"},
      {"wma2.wma", "cut short: 1.0 of 2.0 s"},  {"cd.wv", "cut short: 1.0 of 2.0 s"},
      {"hires.wv", "cut short: 1.0 of 2.0 s"},  {"cd.flac", "cut short: 1.0 of 2.0 s"},
      {"hires.flac", "cut short: 1.0 of 2.0 s"}, {"cd.wav", "cut short: 1.0 of 2.0 s"},
      {"studio.wav", "cut short: 1.0 of 2.0 s"}, {"cd.aiff", "cut short: 1.0 of 2.0 s"},
      {"hires.aif", "cut short: 1.0 of 2.0 s"},  {"cd.ape", "cut short: 1.9 of 3.8 s"},
  };
  for (const Half& half : halves) {
    SCOPED_TRACE(half.name);
    const std::string whole = ReadWholeFile(Path(half.name));
    ASSERT_FALSE(whole.empty());
    WriteWholeFile(Path(std::string("half-") + half.name), whole.substr(0, whole.size() / 2));
    const AudioProperties read = Read(Path(std::string("half-") + half.name));
    // "cut short: 1.0 of 2.0 s" as "cut short: 1.2 of 2.0 s" too: the
    // length held is judged from where in its last frame or page the file
    // ends.
    const std::string expected = half.problem;
    const size_t of = expected.find(" of ");
    EXPECT_EQ(read.problem.substr(0, 9), "cut short");
    if (of != std::string::npos) {
      EXPECT_EQ(read.problem.substr(std::min(read.problem.size(), read.problem.find(" of "))), expected.substr(of));
    }
    if (expected.find("after") != std::string::npos) {
      EXPECT_EQ(read.problem.substr(0, 16), "cut short after ");
    }
    if (expected != "cut short") {
      EXPECT_NEAR(static_cast<double>(read.durationMs), half.name == std::string("cd.ape") ? 1900 : 1000, 250);
    } else {
      EXPECT_EQ(read.problem, expected);
    }
  }
}

// The arithmetic of lengths and bitrates at the limits of its numbers, where
// a header declares counts no file holds: no product may run over.
TEST(PropertiesArithmeticTest, StaysWithinItsNumbers) {
  using tunevault::tagread::IsCutShort;
  using tunevault::tagread::Kbps;
  using tunevault::tagread::SamplesMs;
  constexpr int64_t kMillionYearsMs = (int64_t{1} << 45) * 1000;
  struct Length {
    uint64_t samples;
    uint32_t rate;
    int64_t ms;
  };
  const std::vector<Length> lengths = {
      {88200, 44100, 2000},
      {1, 44100, 0},
      {22050, 44100, 500},  // half a millisecond rounds up
      {123, 0, -1},
      {UINT64_MAX, 1, kMillionYearsMs},
      {(uint64_t{1} << 48) * 44100, 44100, kMillionYearsMs},
      {UINT64_MAX / 1000 + 1, 1, kMillionYearsMs},
  };
  for (const Length& length : lengths) {
    SCOPED_TRACE(length.samples);
    EXPECT_EQ(SamplesMs(length.samples, length.rate), length.ms);
  }
  struct Rate {
    uint64_t bytes;
    int64_t ms;
    uint32_t kbps;
  };
  const std::vector<Rate> rates = {
      {40000, 1000, 320},
      {40000, 0, 0},
      {40000, -5, 0},
      {UINT64_MAX, 1, UINT32_MAX},
      {(uint64_t{1} << 61) + 1, 1000, UINT32_MAX},  // eight times the bytes is past 64 bits
      {UINT64_MAX, 1000, UINT32_MAX},
  };
  for (const Rate& rate : rates) {
    SCOPED_TRACE(rate.bytes);
    EXPECT_EQ(Kbps(rate.bytes, rate.ms), rate.kbps);
  }
  struct Cut {
    int64_t heldMs;
    int64_t declaredMs;
    bool cut;
  };
  const std::vector<Cut> cuts = {
      {1000, 2000, true},          {1990, 2000, false},  // 10 ms early: not half a second
      {99000, 100000, false},      {98000, 100000, true},  // 1% early is not more than 1%
      {-1, 2000, false},           {0, 0, false},
      {0, INT64_MAX, true},        {INT64_MAX - 1000, INT64_MAX, false},
      {INT64_MAX / 2, INT64_MAX, true},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.declaredMs);
    EXPECT_EQ(IsCutShort(cut.heldMs, cut.declaredMs), cut.cut) << cut.heldMs;
  }
}

// A Monkey's Audio header that declares frames of billions of samples (a
// fuzzer's find): a length no file holds, yet never below -1, and a bitrate.
TEST(PropertiesArithmeticTest, AHugeDeclaredLengthStaysALength) {
  const std::string input = ReadWholeFile(TUNEVAULT_FUZZ_CORPUS "/tags-huge-length.bin");
  ASSERT_GT(input.size(), 1u);
  FixtureTree tree;
  const std::string path = tree.Path("huge.ape");
  WriteWholeFile(path, input.substr(1));  // the fuzzer's first byte chose the extension
  const AudioProperties read = Read(path);
  EXPECT_EQ(read.codec, AudioCodec::kApe);
  EXPECT_GE(read.durationMs, -1);
  EXPECT_EQ(read.problem.substr(0, 9), "cut short");
}

}  // namespace
