#include "scan/audiofiles.h"

#include <array>
#include <cstdint>

namespace tunevault {

namespace {

constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr size_t kShortest = 2;
constexpr size_t kLongest = 4;

// An extension of up to four bytes as one number, its letters folded, so a
// name is matched against every known extension by a few compares of
// integers: the test runs once for every entry of every folder searched.
constexpr uint64_t Packed(std::string_view extension) {
  uint64_t packed = extension.size();
  for (const char c : extension) packed = (packed << 8) | static_cast<unsigned char>(Lower(c));
  return packed;
}

constexpr std::array<uint64_t, 14> kExtensions = {
    Packed("mp3"), Packed("flac"), Packed("m4a"), Packed("aac"), Packed("ogg"), Packed("oga"), Packed("opus"),
    Packed("wma"), Packed("wv"),   Packed("ape"), Packed("mpc"), Packed("aif"), Packed("aiff"), Packed("wav")};

// The extension after the name's last '.', when it is short enough to be
// an audio one; empty otherwise.
std::string_view ShortExtension(std::string_view name) {
  const size_t n = name.size();
  for (size_t length = 1; length <= kLongest && length < n; ++length) {
    if (name[n - length - 1] == '.') return length >= kShortest ? name.substr(n - length) : std::string_view();
  }
  return {};
}

}  // namespace

size_t AudioExtensionBytes(std::string_view name) {
  const std::string_view extension = ShortExtension(name);
  if (extension.empty()) return 0;
  const uint64_t packed = Packed(extension);
  for (const uint64_t known : kExtensions)
    if (known == packed) return extension.size() + 1;
  return 0;
}

std::string AudioFormatOf(std::string_view name) {
  const size_t bytes = AudioExtensionBytes(name);
  std::string format;
  if (bytes == 0) return format;
  for (const char c : name.substr(name.size() - bytes + 1)) format.push_back(Lower(c));
  return format;
}

}  // namespace tunevault
