// MainTableState: the counters that go with the main window's song table.
//
// The total is kept as an exact count of bytes and turned into megabytes only
// when it is shown, so it always equals the sum of the listed sizes rounded
// once, however many files were added.
#pragma once

#include <cstdint>

namespace tunevault {

struct MainTableState {
  int32_t songCount = 0;   // entries in rows 1..songCount of the table
  int64_t totalBytes = 0;  // sum of the listed files' sizes
  bool foundAny = false;   // set while a search that listed a file runs
  int artistWidth = 0;     // longest artist of the last Save List
};

}  // namespace tunevault
