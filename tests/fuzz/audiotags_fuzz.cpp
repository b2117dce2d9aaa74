// libFuzzer target for the tag readers.
//
// The first byte chooses the file's extension among those ReadAudioTags
// reads; the rest is the file. Whatever it holds, the reader must not crash
// or misbehave, must give the same each time, and gives names only when
// both are there.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  unlink(path.c_str());
  return 0;
}
