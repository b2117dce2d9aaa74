// The commands of tunevault-cli. Each returns the exit status: 0 done,
// 1 a file could not be read or written (the message is on standard error
// and no output file was written or changed). find, as grep does, gives 1
// when it found nothing and 2 when a list could not be read or its output
// not written.
#pragma once

#include "cli/options.h"

namespace tunevault::cli {

int RunScan(const ScanOptions& options);
int RunCompare(const CompareOptions& options);
int RunFind(const FindOptions& options);
int RunDoubles(const DoublesOptions& options);
int RunGroup(const GroupOptions& options);

}  // namespace tunevault::cli
