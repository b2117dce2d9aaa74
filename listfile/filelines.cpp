#include "listfile/filelines.h"

#include <unistd.h>

namespace tunevault {

// Reads [offset, offset + size) of the file in full. 0, an errno value, or
// -1 when the file ended early (it was cut while it was read).
int ReadAt(int fd, char* out, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return kChangedWhileRead;
    out += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return 0;
}

}  // namespace tunevault
