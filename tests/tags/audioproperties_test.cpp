// ReadAudioProperties on real audio that ffmpeg makes in every format it
// writes, against what ffprobe reads from the same files (and TagLib's own
// audio properties as a second opinion), and on files that are not what
// their names say: empty, of another format, cut short.
#include "tags/audioproperties.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
};

const std::vector<Made>& MadeFiles() {
  static const std::vector<Made> files = {
      {"cd.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, 44100, AudioCodec::kFlac, 16},
      {"hires.flac", {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, 96000, AudioCodec::kFlac, 24},
      {"cd.wav", {"-c:a", "pcm_s16le"}, 44100, AudioCodec::kPcm, 16},
      {"studio.wav", {"-c:a", "pcm_s24le"}, 48000, AudioCodec::kPcm, 24},
      {"cd.aiff", {"-c:a", "pcm_s16be"}, 44100, AudioCodec::kPcm, 16},
      {"hires.aif", {"-c:a", "pcm_s24be", "-f", "aiff"}, 88200, AudioCodec::kPcm, 24},
  };
  return files;
}

void Encode(const std::string& path, const Made& made) {
  std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "anoisesrc=d=2:a=0.2:r=" + std::to_string(made.rate), "-ac", "2"};
  command.insert(command.end(), made.ffmpeg.begin(), made.ffmpeg.end());
  command.push_back(path);
  if (!audiofixtures::Run(command)) throw std::runtime_error("ffmpeg cannot make " + path);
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
    // TagLib's properties agree.
    const TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    ASSERT_NE(file.audioProperties(), nullptr);
    EXPECT_EQ(read.sampleRate, static_cast<uint32_t>(file.audioProperties()->sampleRate()));
    EXPECT_NEAR(static_cast<double>(read.durationMs), file.audioProperties()->lengthInMilliseconds(), 250);
    EXPECT_NEAR(read.bitrate, file.audioProperties()->bitrate(), file.audioProperties()->bitrate() * 0.10);
  }
}

// Files that are not what their names say are read all the same, and say
// what is wrong with them.
TEST_F(AudioPropertiesTest, NamesTheProblemOfABadFile) {
  WriteWholeFile(Path("empty.flac"), "");
  EXPECT_EQ(Read(Path("empty.flac")).problem, "empty file");
  WriteWholeFile(Path("text.wav"), std::string(5000, 'x'));
  EXPECT_EQ(Read(Path("text.wav")).problem, "not a WAV file");
  EXPECT_EQ(Read(Path("text.wav")).codec, AudioCodec::kUnknown);
  // A FLAC file named .aiff is still FLAC, at its rate.
  WriteWholeFile(Path("flac.aiff"), ReadWholeFile(Path("cd.flac")));
  const AudioProperties renamed = Read(Path("flac.aiff"));
  EXPECT_EQ(renamed.problem, "not an AIFF file");
  EXPECT_EQ(renamed.codec, AudioCodec::kFlac);
  EXPECT_EQ(renamed.sampleRate, 44100u);
  // Half of each file is half of its length; the header alone is none.
  for (const char* name : {"cd.flac", "hires.flac", "cd.wav", "studio.wav", "cd.aiff", "hires.aif"}) {
    SCOPED_TRACE(name);
    const std::string whole = ReadWholeFile(Path(name));
    WriteWholeFile(Path(std::string("half-") + name), whole.substr(0, whole.size() / 2));
    const AudioProperties half = Read(Path(std::string("half-") + name));
    EXPECT_EQ(half.problem.substr(0, 16), "cut short: 1.0 o") << half.problem;
    EXPECT_NEAR(static_cast<double>(half.durationMs), 1000, 150);
  }
}

}  // namespace
