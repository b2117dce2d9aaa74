// IoErrorText: the message shown for a failed file operation.
//
// One place turns a system error number into the text the user sees, so
// every handler that opens, reads or writes a file reports a failure with
// the same words: "File not found", "Invalid filename", "Too many open
// files", "File access denied", "Disk full", and for anything else
// "I/O error N" with the error number. A file that ended before the size
// it had when it was opened was changed while it was read
// (kChangedWhileRead): "File changed while it was read".
#pragma once

#include <string>

namespace tunevault {

// Stands beside the errno values for a file that ended early.
inline constexpr int kChangedWhileRead = -1;

std::string IoErrorText(int error);

}  // namespace tunevault
