// MegabyteText: a size as the song table and the total label show it.
//
// The size in bytes is shown in megabytes (bytes / 1,048,576) with exactly
// two decimals and " Mb" after them: "3.45 Mb". The rounding is half up,
// a value exactly halfway between two hundredths going away from zero
// (131,072 bytes, 0.125 Mb, shows "0.13 Mb"). It is computed exactly in
// integers from the byte count, so a total kept in bytes is rounded once,
// when it is shown: two files of 5,243 bytes show "0.01 Mb" each and
// "0.01 Mb" together. At least one digit stands before the point, the point
// is always '.', there are no separators or padding, whatever the locale;
// a negative size gets a leading '-'.
#pragma once

#include <cstdint>
#include <string>

namespace tunevault {

std::string MegabyteText(int64_t bytes);

// The magnitude MegabyteText shows, in hundredths of a megabyte: "3.45 Mb"
// and "-3.45 Mb" are 345.
uint64_t MegabyteHundredths(int64_t bytes);

}  // namespace tunevault
