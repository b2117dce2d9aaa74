/*
 * Two independent switches over one error number: the first always yields a text, the second a
 * further sentence for three codes and otherwise an empty string.
 */
#include "base/ioerror.h"

#include <cerrno>

namespace tunevault {

std::string IoErrorText(int error) {
  switch (error) {
    // Negative, so it cannot collide with the errno constants, which are positive.
    case kChangedWhileRead:
      return "File changed while it was read";
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
    case ELOOP:
    case EILSEQ:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    default:
      // EIO, 5 on Linux, becomes "I/O error 5".
      return "I/O error " + std::to_string(error);
  }
}

std::string IoErrorCause(int error) {
  switch (error) {
    case EROFS:
      return "The disk is read-only.";
    case EDQUOT:
      return "Your quota on the disk is used up.";
    case EFBIG:
      return "The file is larger than the disk can hold in one file.";
    default:
      return {};
  }
}

}  // namespace tunevault
