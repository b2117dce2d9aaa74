// SameFile: whether two names a save is given lead to one file, which the
// second save would then replace with the first one's work lost.
//
// Two names lead to one file when, links followed, they reach the same
// device and inode (one name, a link to it, a hard link), or, for a file
// not there yet, when they stand for the same name in the same folder,
// reached through whatever links and ".." (the real path). "-" stands for
// standard output, and leads to the file standard output writes to. A
// character device, a FIFO or a socket is written into, never replaced, so
// two names for one of those are not counted.
#pragma once

#include <string>

namespace tunevault {

// The name that stands for standard output.
inline constexpr const char* kStandardOutputName = "-";

bool SameFile(const std::string& a, const std::string& b);

}  // namespace tunevault
