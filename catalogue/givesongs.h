// Giving songs: copying songs of the catalogue from the disks plugged in
// into one folder (a memory stick, a shared folder), for a friend who lacks
// them.
//
// PlanGive sorts the songs asked for: those on disks plugged in are to be
// copied, each to the target folder below the same path it has on its disk
// ("Abba/Gold/01 - SOS.mp3"); those on disks not plugged in are counted,
// disk by disk; a song whose target is there already (or that another song
// of the plan takes) is never overwritten and is told apart. It also reads
// the room free in the target folder, counted in the file system's blocks.
//
// CopySongs copies the plan, one file after another: each goes to an
// unnamed file (or, where the file system has none, a hidden temporary)
// in its target's folder, is flushed, and only then gets its name, which
// never replaces a file: a target that appeared meanwhile is left as it is
// and its song skipped. Stopped (from another thread) or killed, it leaves
// only whole files. It refuses to start, copying nothing, when the songs
// need more room than the target has. A source that cannot be read is
// skipped and named; a target that cannot be written ends the copy.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogueside.h"
#include "listfile/songlist.h"

namespace tunevault {

struct GiveCopy {
  size_t position = 0;  // in the catalogue side
  std::string from;     // the song's file
  std::string to;       // where it goes
  int64_t bytes = 0;
};

struct GivePlan {
  std::string folder;             // the target folder
  std::vector<GiveCopy> copies;   // from disks plugged in, to targets not there yet
  std::vector<GiveCopy> already;  // targets there already: never overwritten
  // Songs on disks not plugged in, disk by disk: the disk's label and the
  // positions of its songs.
  std::vector<std::pair<std::string, std::vector<size_t>>> unplugged;
  int64_t bytes = 0;   // the copies' sizes
  int64_t needed = 0;  // the room they take in the target's blocks
  int64_t free = -1;   // free in the target folder; -1 when it cannot be told

  size_t UnpluggedCount() const;
  bool Fits() const { return free < 0 || needed <= free; }
};

// `root` as for IsPluggedIn (catalogue/diskplace.h).
GivePlan PlanGive(const CatalogueSide& side, const std::vector<size_t>& positions, const std::string& folder,
                  const std::string& root);

struct GiveProgress {
  size_t done = 0, total = 0;
  int64_t bytesDone = 0, bytesTotal = 0;
  std::string_view current;  // the file being copied (valid during the call)
};

struct GiveOutcome {
  size_t copied = 0;
  int64_t bytes = 0;
  std::vector<std::string> skipped;  // "PATH: REASON" of sources not copied
  bool stopped = false;
};

Status CopySongs(const GivePlan& plan, const std::atomic<bool>* stop,
                 const std::function<void(const GiveProgress&)>& progress, GiveOutcome& outcome);

// The positions in `side` of the entries that `left`, what a compare left
// of it, still holds (list by list, as CompareSides leaves them).
std::vector<size_t> KeptPositions(const SideLists& side, const SideLists& left);

// An M3U playlist of the plan's copies, from where they are now.
std::string GivePlaylist(const CatalogueSide& side, const GivePlan& plan);

// "N songs on disks not plugged in: Disk 2 (K), Disk 3 (M)"; empty for none.
std::string UnpluggedText(const GivePlan& plan);

}  // namespace tunevault
