// The numbers of a file's audio properties as packed records hold them
// (base/packedbytes.h), in this order: codec, lossless, bitrate, sample
// rate, bits, duration, track. The scan cache and the catalogue keep them
// so; their records' other fields stand around these as each file's layout
// says. Changing this order changes both files' layouts.
//
// UnpackPropertyNumbers fills any struct with AudioProperties' number
// fields (AudioProperties, PropertiesView). A number too large for its
// field is taken as the field's largest, and a codec this program does not
// know as AudioCodec::kUnknown, so a record from a later version reads as
// well as it can.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/packedbytes.h"
#include "tags/audioproperties.h"

namespace tunevault {

inline void PackPropertyNumbers(PackedWriter& out, const AudioProperties& p) {
  out.Number(static_cast<uint64_t>(p.codec));
  out.Number(p.lossless ? 1 : 0);
  out.Number(p.bitrate);
  out.Number(p.sampleRate);
  out.Number(p.bits);
  out.Signed(p.durationMs);
  out.Number(p.track);
}

template <class Properties>
void UnpackPropertyNumbers(PackedReader& in, Properties& p) {
  const auto upTo = [&in](uint64_t most) { return std::min<uint64_t>(in.Number(), most); };
  const uint64_t codec = in.Number();
  p.codec = codec <= static_cast<uint64_t>(AudioCodec::kMusepack) ? static_cast<AudioCodec>(codec) : AudioCodec::kUnknown;
  p.lossless = in.Number() != 0;
  p.bitrate = static_cast<uint32_t>(upTo(UINT32_MAX));
  p.sampleRate = static_cast<uint32_t>(upTo(UINT32_MAX));
  p.bits = static_cast<uint8_t>(upTo(UINT8_MAX));
  p.durationMs = in.Signed();
  p.track = static_cast<uint32_t>(upTo(UINT32_MAX));
}

}  // namespace tunevault
