// IoErrorText: the message shown for a failed file operation.
//
// One place turns a system error number into the text the user sees, so
// every handler that opens, reads or writes a file reports a failure with
// the same words: "File not found", "Invalid filename", "Too many open
// files", "File access denied", "Disk full", and for anything else
// "I/O error N" with the error number.
#pragma once

#include <string>

namespace tunevault {

std::string IoErrorText(int error);

}  // namespace tunevault
