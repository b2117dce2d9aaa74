#include "scan/audiofiles.h"

#include <array>

namespace tunevault {

namespace {

constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::array<std::string_view, 14> kExtensions = {"mp3", "flac", "m4a", "aac", "ogg",  "oga", "opus",
                                                          "wma", "wv",   "ape", "mpc", "aif", "aiff", "wav"};
constexpr size_t kShortest = 2;
constexpr size_t kLongest = 4;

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
  auto sameLetters = [extension](std::string_view known) {
    if (known.size() != extension.size()) return false;
    for (size_t i = 0; i < known.size(); ++i)
      if (Lower(extension[i]) != known[i]) return false;
    return true;
  };
  for (const std::string_view known : kExtensions)
    if (sameLetters(known)) return extension.size() + 1;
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
