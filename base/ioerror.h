// IoErrorText: the message shown for a failed file operation.
//
// One place turns a system error number into the text the user sees, so
// every handler that opens, reads or writes a file reports a failure with
// the same words: "File not found", "Invalid filename", "Too many open
// files", "File access denied", "Disk full", and for anything else
// "I/O error N" with the error number. A file that ended before the size
// it had when it was opened was changed while it was read
// (kChangedWhileRead): "File changed while it was read".
//
// IoErrorCause adds, for the few errors whose text leaves the user
// guessing, the cause in a sentence of its own: "The disk is read-only."
// for a file system mounted read-only, which the text counts as access
// denied. Empty for every other error.
#pragma once

#include <string>

namespace tunevault {

// Stands beside the errno values for a file that ended early.
inline constexpr int kChangedWhileRead = -1;

std::string IoErrorText(int error);
std::string IoErrorCause(int error);

}  // namespace tunevault
