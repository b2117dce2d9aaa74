#include "cli/commands.h"

#include <cstdio>

namespace tunevault::cli {

int RunScan(const ScanOptions&) {
  std::fputs("tunevault-cli: scan is not available in this build\n", stderr);
  return 1;
}

int RunCompare(const CompareOptions&) {
  std::fputs("tunevault-cli: compare is not available in this build\n", stderr);
  return 1;
}

}  // namespace tunevault::cli
