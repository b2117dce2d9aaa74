/*
 * Finds out what an open file holds by trying header readers on it: first the one its extension
 * names, then those of the other formats until one accepts the bytes. ReadProperties makes that
 * choice for both entry points, ReadAudioProperties and ReadNamesAndProperties; the latter reads
 * the tags first, in the same opening, and must store their album and track before the headers are
 * read. The functions on lengths and bitrates are shared arithmetic, with SetLength deciding which
 * length a file cut short is given.
 */
#include "tags/audioproperties.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "tags/apefamilytags.h"
#include "tags/asftags.h"
#include "tags/flactags.h"
#include "tags/formatproperties.h"
#include "tags/mp3tags.h"
#include "tags/mp4tags.h"
#include "tags/oggtags.h"
#include "tags/rifftags.h"

namespace tunevault {

namespace {

// Indexed by the value of AudioCodec, so the order here must follow the enumerators; a name out of
// place would label files with the wrong codec.
constexpr std::array<std::string_view, 13> kCodecNames = {
    "", "mp3", "aac", "alac", "flac", "vorbis", "opus", "wma", "wmalossless", "pcm", "wavpack", "ape", "musepack"};

// A format that files come in, by the reader of its headers; a file whose
// extension names it but whose bytes are not of it has the problem
// "not ... file".
struct Container {
  tagread::PropertiesReader reader;
  const char* notIt;
};

constexpr Container kFlac{tagread::ReadFlacProperties, "not a FLAC file"};
constexpr Container kWav{tagread::ReadWavProperties, "not a WAV file"};
constexpr Container kAiff{tagread::ReadAiffProperties, "not an AIFF file"};
constexpr Container kMp3{tagread::ReadMp3Properties, "not an MP3 file"};
constexpr Container kAac{tagread::ReadAacProperties, "not an AAC file"};
constexpr Container kMp4{tagread::ReadMp4Properties, "not an MP4 file"};
constexpr Container kOgg{tagread::ReadOggProperties, "not an Ogg file"};
constexpr Container kAsf{tagread::ReadAsfProperties, "not a WMA file"};
constexpr Container kWavPack{tagread::ReadWavPackProperties, "not a WavPack file"};
constexpr Container kApe{tagread::ReadMonkeysAudioProperties, "not a Monkey's Audio file"};
constexpr Container kMusepack{tagread::ReadMusepackProperties, "not a Musepack file"};

struct Extension {
  const char* name;  // in lower case
  const Container* container;
};

constexpr Extension kExtensions[] = {
    {"mp3", &kMp3}, {"aac", &kAac}, {"m4a", &kMp4}, {"ogg", &kOgg}, {"oga", &kOgg}, {"opus", &kOgg}, {"wma", &kAsf}, {"wv", &kWavPack}, {"ape", &kApe}, {"mpc", &kMusepack}, {"flac", &kFlac}, {"wav", &kWav}, {"aif", &kAiff}, {"aiff", &kAiff},
};

// Where a file's bytes are not of the format its extension names, these
// are tried in turn: those with a mark of their own first.
constexpr const Container* kByContent[] = {&kFlac, &kOgg, &kWav, &kAiff, &kAsf, &kWavPack, &kApe, &kMusepack, &kMp4, &kMp3, &kAac};

const Container* ContainerOf(std::string_view extension) {
  for (const Extension& known : kExtensions) {
    const std::string_view name = known.name;
    if (name.size() != extension.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = extension[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == name[i];
    }
    if (same) return known.container;
  }
  return nullptr;
}

// A dot before the last slash belongs to a folder: "a.b/song" has no extension. The view points
// into `name`, which must outlive it.
std::string_view ExtensionOf(const char* name) {
  const char* dot = std::strrchr(name, '.');
  const char* slash = std::strrchr(name, '/');
  if (dot == nullptr || (slash != nullptr && slash > dot)) return {};
  return dot + 1;
}

// Adding 50 rounds to the nearest tenth: 11,960 becomes 12,010, written "12.0". Whole numbers keep
// the point a point in any locale.
std::string OneDecimal(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>((ms + 50) / 1000),
                static_cast<long long>((ms + 50) % 1000 / 100));
  return text;
}

}  // namespace

std::string_view AudioCodecName(AudioCodec codec) {
  const auto index = static_cast<size_t>(codec);
  return index < kCodecNames.size() ? kCodecNames[index] : std::string_view();
}

AudioCodec AudioCodecNamed(std::string_view name) {
  for (size_t i = 1; i < kCodecNames.size(); ++i)
    if (kCodecNames[i] == name) return static_cast<AudioCodec>(i);
  return AudioCodec::kUnknown;
}

bool IsLosslessCodec(AudioCodec codec) {
  switch (codec) {
    case AudioCodec::kAlac:
    case AudioCodec::kFlac:
    case AudioCodec::kWmaLossless:
    case AudioCodec::kPcm:
    case AudioCodec::kWavPack:
    case AudioCodec::kApe:
      return true;
    default:
      return false;
  }
}

std::string CutShortText(int64_t heldMs, int64_t declaredMs) {
  if (declaredMs < 0) return "cut short after " + OneDecimal(heldMs) + " s";
  return "cut short: " + OneDecimal(heldMs) + " of " + OneDecimal(declaredMs) + " s";
}

namespace tagread {

int64_t SamplesMs(uint64_t samples, uint32_t rate) {
  if (rate == 0) return -1;
  // In two steps, so that no count of samples a header can give overflows;
  // past a million years it is taken for that long.
  constexpr uint64_t kMostSeconds = uint64_t{1} << 45;
  const uint64_t seconds = std::min(samples / rate, kMostSeconds);
  const uint64_t rest = samples % rate;
  // 1,000,000 samples at 44,100 Hz are 22 s and 29,800 samples, which round to 676 ms: 22,676 in
  // all.
  return static_cast<int64_t>(seconds * 1000 + (rest * 1000 + rate / 2) / rate);
}

uint32_t Kbps(uint64_t bytes, int64_t ms) {
  if (ms <= 0) return 0;
  // bits per millisecond are kbit/s.
  const uint64_t bits = std::min<uint64_t>(bytes, UINT64_MAX / 16) * 8;
  // The cap on `bits` keeps both the product and the half added here for rounding within 64 bits.
  // 4,000,000 bytes over 200,000 ms give 160.
  const uint64_t kbps = (bits + static_cast<uint64_t>(ms) / 2) / static_cast<uint64_t>(ms);
  return kbps > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(kbps);
}

bool IsCutShort(int64_t heldMs, int64_t declaredMs) {
  if (heldMs < 0 || declaredMs <= 0) return false;
  const int64_t missing = declaredMs - heldMs;
  // Both limits must be passed: of 30,000 ms, 600 missing count as cut short and 400 don't; past
  // 50,000 ms the 1% is the stricter, so 1,500 missing of 200,000 don't either.
  return missing > 500 && missing > declaredMs / 100;
}

void SetLength(AudioProperties& properties, int64_t heldMs, int64_t declaredMs) {
  properties.durationMs = declaredMs;
  if (!IsCutShort(heldMs, declaredMs)) return;
  properties.durationMs = heldMs;
  // An earlier problem is kept, though the duration is still the held one.
  if (properties.problem.empty()) properties.problem = CutShortText(heldMs, declaredMs);
}

// The properties of an open file, judged by its bytes, the format its
// extension names first.
void ReadProperties(TagFile& file, std::string_view extension, AudioProperties& properties) {
  AudioProperties read;
  const Container* named = ContainerOf(extension);
  if (named == nullptr || !named->reader(file, read)) {
    if (file.length() == 0) {
      read.problem = "empty file";
    } else {
      for (const Container* other : kByContent)
        if (other != named && other->reader(file, read)) break;
      // Replaces whatever problem the accepting reader set, so the wrong format is reported before
      // a cut: an MP3 named .flac gives "not a FLAC file". Without a known extension the reader's
      // own problem stands.
      if (named != nullptr) read.problem = named->notIt;
    }
  }
  // The whole struct is replaced below, so the album and track already in `properties` are carried
  // over first.
  read.album = std::move(properties.album);
  read.track = properties.track;
  properties = std::move(read);
}

bool ReadNamesAndProperties(NamesReader reader, std::string_view extension, int dirfd, const char* name,
                            std::string& artist, std::string& title, int64_t* bytes, AudioProperties& properties) {
  struct Context {
    NamesReader reader;
    std::string_view extension;
    std::string& artist;
    std::string& title;
    AudioProperties& properties;
    bool named = false;
  } context{reader, extension, artist, title, properties};
  const bool opened = ReadFileWith(
      dirfd, name, bytes,
      [](TagFile& file, void* c) {
        auto& read = *static_cast<Context*>(c);
        AlbumTrack extras;
        file.WantExtras(&extras);
        read.named = read.reader(file, read.artist, read.title);
        // `extras` ends with this callback, so the file must not keep its address; the property
        // readers then run without extras.
        file.WantExtras(nullptr);
        read.properties.album = std::move(extras.album);
        read.properties.track = extras.track;
        ReadProperties(file, read.extension, read.properties);
        return true;
      },
      &context);
  // False also when the file opened but gave no names; `properties` is filled in all the same.
  return opened && context.named;
}

}  // namespace tagread

// Reads no tags: the album and track that `properties` held on entry stay.
bool ReadAudioProperties(int dirfd, const char* name, AudioProperties& properties, int64_t* bytes) {
  struct Context {
    std::string_view extension;
    AudioProperties& properties;
  } context{ExtensionOf(name), properties};
  return tagread::ReadFileWith(
      dirfd, name, bytes,
      [](tagread::TagFile& file, void* c) {
        auto& read = *static_cast<Context*>(c);
        tagread::ReadProperties(file, read.extension, read.properties);
        return true;
      },
      &context);
}

}  // namespace tunevault
