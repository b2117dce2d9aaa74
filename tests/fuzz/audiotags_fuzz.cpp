// libFuzzer target for the tag readers.
//
// The first byte chooses the file's extension among those ReadAudioTags
// reads; the rest is the file. Whatever it holds, the reader must not crash
// or misbehave, must give the same each time, and gives names only when
// both are there. So too with the audio properties read with the names:
// the same names, the same properties as ReadAudioProperties gives alone,
// and properties that hold together (an empty file says so, bits only for
// lossless audio, no length below -1, an album within a text's limit).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tags/audioproperties.h"
#include "tags/audiotags.h"

namespace {

const char* const kExtensions[] = {"mp3", "aac", "flac", "ogg", "oga", "opus", "m4a",
                                   "wma", "wv",  "ape",  "mpc", "wav", "aif", "aiff"};

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "property failed: %s\n", what);
    abort();
  }
}

const std::string& Folder() {
  static const std::string folder = [] {
    static char pattern[] = "/tmp/tunevault-tags-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    std::atexit([] { rmdir(pattern); });  // each input's file is removed after it
    return std::string(pattern) + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string path =
      Folder() + "song." + kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  if (write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) abort();
  close(fd);

  std::string artist, title, again1, again2;
  int64_t bytes = -7;
  const bool named = tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), artist, title, &bytes);
  Check(bytes == static_cast<int64_t>(size - 1), "the size of the file read");
  Check(!named || (!artist.empty() && !title.empty()), "names only when both are there");
  Check(tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), again1, again2) == named, "the same each time");
  Check(!named || (again1 == artist && again2 == title), "the same names each time");

  std::string withArtist, withTitle;
  tunevault::AudioProperties properties, alone;
  Check(tunevault::ReadAudioTags(AT_FDCWD, path.c_str(), withArtist, withTitle, nullptr, &properties) == named,
        "the same names with the properties");
  Check(!named || (withArtist == artist && withTitle == title), "the same names with the properties");
  Check(tunevault::ReadAudioProperties(AT_FDCWD, path.c_str(), alone), "the properties of a file that opens");
  alone.album = properties.album;
  alone.track = properties.track;
  Check(alone == properties, "the same properties alone");
  Check(size - 1 == 0 ? properties.problem == "empty file" : true, "an empty file says so");
  Check(properties.bits == 0 || properties.lossless, "bits only for lossless audio");
  Check(properties.durationMs >= -1, "a length of -1 or more");
  Check(properties.album.size() <= 64 * 1024, "an album within the limit of a text");
  unlink(path.c_str());
  return 0;
}
