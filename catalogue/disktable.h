// DiskTableText: the disks of the catalogue as records for other programs,
// one a disk, in the catalogue's order, as tsv, csv or json
// (listfile/songexport.h says how each escapes and quotes):
//
//   label     the disk's label
//   songs     how many songs it holds
//   size      their sizes added up, in bytes
//   capacity  the size of its file system, in bytes
//   free      the bytes free there when it was last scanned
//   scanned   when it was last scanned, as an ISO 8601 local date and time
//             with its offset from UTC ("2027-01-03T10:45:12+01:00")
//   mounted   whether it is plugged in now: 1 or 0 (true or false in json)
//   uuid      its file system's UUID, empty for a disk known by its folder
//   folder    the folder it was scanned from
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/cataloguesong.h"
#include "listfile/songexport.h"

namespace tunevault {

struct DiskRow {
  DiskFacts disk;
  bool mounted = false;
};

std::string DiskTableText(ExportFormat format, const std::vector<DiskRow>& rows);

// "2027-01-03T10:45:12+01:00" for seconds since 1970, in local time.
std::string IsoLocalTime(int64_t seconds);

}  // namespace tunevault
