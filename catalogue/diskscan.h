// Adding a disk to the catalogue and scanning it again: the rules both the
// command line and the Catalogue window follow.
//
// A disk is scanned from its folder with every sub-folder, every audio
// file and the names from the files' tags (through the scan cache, so a
// rescan opens only the files that changed); each song keeps its path
// below the folder, its size and identity, and its artist and song as a
// song list read back gives them ("Abba " and "SOS"). Songs are kept in the
// order of their paths.
//
// AddFolderAsDisk adds the folder's disk: its label is the one asked for,
// else the file system's label, else the folder's name; its UUID the file
// system's, else the folder (catalogue/diskplace.h). It refuses, changing
// nothing: a folder that is not there or is no folder; a disk whose UUID
// and folder the catalogue holds already (a different UUID at the same
// place is another disk); a label the catalogue holds; a folder in which
// no song is found.
//
// RescanDisk replaces the disk's songs and facts in one transaction, and
// refuses, keeping every song it had: a disk not plugged in (its folder is
// missing, is empty where the disk is mounted, or holds a file system of
// another UUID), and a scan that finds no song.
//
// Both refuse a scan that was stopped or could not go on (for want of
// descriptors or memory), and say which folders could not be read, which
// they skip. Messages name the folder or the disk.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/cataloguesong.h"
#include "scan/folderscan.h"
#include "scan/search.h"

namespace tunevault {

struct DiskScanOptions {
  const std::atomic<bool>* stop = nullptr;
  SearchProgressFn progress;
  std::string root = "/";  // below which /dev/disk is looked for
  std::string cachePath;   // the scan cache; empty: none
};

struct DiskScanOutcome {
  DiskFacts disk;                      // as kept
  std::vector<FolderError> unreadable;  // folders skipped
  std::string cacheWarning;            // the scan cache was damaged and set aside
  bool stopped = false;
};

// The songs of the folder (absolute, without a trailing '/'), as a disk
// keeps them. kFound, kNothingFound, kStopped or kFailed (`failure` says
// where and why).
SearchResult ScanDiskFolder(const std::string& folder, const DiskScanOptions& options, SongPacker& songs,
                            DiskScanOutcome& outcome, FolderError& failure);

Status AddFolderAsDisk(Catalogue& catalogue, const std::string& folder, const std::string& label,
                       const DiskScanOptions& options, DiskScanOutcome& outcome);

Status RescanDisk(Catalogue& catalogue, const DiskFacts& disk, const DiskScanOptions& options,
                  DiskScanOutcome& outcome);

// The absolute form of a folder the user named, links resolved, without a
// trailing '/'; the name as it was when it cannot be resolved.
std::string DiskFolderOf(const std::string& folder);

}  // namespace tunevault
