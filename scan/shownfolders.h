// ShownSubfolders: the sub-folders a folder list offers to open.
//
// The names (no path) of the folders in `folder`, and of the links in it that
// lead to folders, leaving out names that begin with '.'; sorted
// alphabetically: ASCII letters without regard to case, bytes compared
// unsigned, names that differ only in case in byte order. Names are the
// file system's bytes. When the folder cannot be read the result is empty
// and `*error` (when given) is the errno; otherwise `*error` is 0.
#pragma once

#include <string>
#include <vector>

namespace tunevault {

std::vector<std::string> ShownSubfolders(const std::string& folder, int* error = nullptr);

}  // namespace tunevault
