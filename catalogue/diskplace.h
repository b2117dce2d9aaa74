// DiskPlace: which disk a folder is on, as the system names its disks: the
// UUID and the label of the file system that holds the folder, found among
// the links the system keeps in /dev/disk/by-uuid and /dev/disk/by-label
// (the link whose block device is the folder's device), and the file
// system's capacity and free space.
//
// The links are looked for below a root folder, "/" for the system's own;
// tests give a folder of their own that holds dev/disk/by-uuid and
// dev/disk/by-label with links to device nodes they made. The root comes
// from $TUNEVAULT_DISK_ROOT when it is set, for such tests of the program.
// Labels are read as the system writes them in link names (a space as
// "\x20") and given back as text.
//
// A file system without a block device (tmpfs, a network share, btrfs
// sub-volumes) has no UUID here: `uuid` is then empty.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/cataloguesong.h"

namespace tunevault {

struct DiskPlace {
  std::string uuid;   // empty when the folder's file system has none here
  std::string label;  // empty when it has none
  int64_t capacity = 0;
  int64_t free = 0;
};

// The root below which /dev/disk is looked for.
std::string DiskRoot();

// Looks the folder up. Returns 0, or the errno that kept the folder from
// being looked at (it is missing, or no folder: ENOTDIR).
int LookUpDiskPlace(const std::string& folder, const std::string& root, DiskPlace& place);

// Whether the disk is plugged in now: its folder is there and is on a file
// system of the disk's UUID, or, for a disk known by its folder, the folder
// is on no file system with a UUID and holds something (an empty folder is
// where a disk would be mounted). `place`, when given, gets what was found.
bool IsPluggedIn(const DiskFacts& disk, const std::string& root, DiskPlace* place = nullptr);

}  // namespace tunevault
