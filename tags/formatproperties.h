// The common ground of the readers of audio properties (tags/audioproperties.h):
// what a format's reader is, and the arithmetic they share.
//
// A format's reader looks at a file's headers through a TagFile, the same
// open file and the same windows its names were read from, so that the
// properties cost few reads of their own. It returns false, with
// `properties` untouched, when the file's bytes are not of its format, and
// true once they are, having set what the headers give, the problem
// included ("no audio frames", "cut short: ..."). It never reads audio,
// and never believes a size a header gives past what the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tags/audioproperties.h"
#include "tags/tagfile.h"

namespace tunevault::tagread {

using PropertiesReader = bool (*)(TagFile& file, AudioProperties& properties);

constexpr const char* kNoAudioFrames = "no audio frames";

// The length of `samples` samples at `rate` Hz in milliseconds, rounded;
// -1 when the rate is 0.
int64_t SamplesMs(uint64_t samples, uint32_t rate);

// The average bitrate of `bytes` over `ms` milliseconds, in kbit/s rounded;
// 0 when the length is not above 0.
uint32_t Kbps(uint64_t bytes, int64_t ms);

// Sets the file's length to `declaredMs` or, when the audio the file holds
// (`heldMs`, -1 when not known) ends well before that, to `heldMs`, what
// plays, with the problem "cut short: ...".
void SetLength(AudioProperties& properties, int64_t heldMs, int64_t declaredMs);

// The properties of an open file, judged by its bytes, the format its
// `extension` names first (see ReadAudioProperties); the album and track in
// `properties` are kept.
void ReadProperties(TagFile& file, std::string_view extension, AudioProperties& properties);

// Opens the file as ReadNamesWith does: its names by `reader`, then its
// properties, with the album and track its tags give on the way.
bool ReadNamesAndProperties(NamesReader reader, std::string_view extension, int dirfd, const char* name,
                            std::string& artist, std::string& title, int64_t* bytes, AudioProperties& properties);

// The sampling rates an MPEG-4 audio sampling index stands for, in ADTS
// headers and AAC configurations alike; the indexes past them name none.
inline constexpr uint32_t kMpeg4SampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                 22050, 16000, 12000, 11025, 8000,  7350};

// Whether audio held for `heldMs` of a declared `declaredMs` is cut short:
// more than half a second and 1% early.
bool IsCutShort(int64_t heldMs, int64_t declaredMs);

}  // namespace tunevault::tagread
