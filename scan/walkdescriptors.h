// The descriptors a walk may hold: how many folder descriptors it keeps
// open for their sub-folders, and how many threads it runs, both taken from
// the process's limit on open files, so that the program's own files always
// find room.
#pragma once

#include <cstddef>

namespace tunevault {

// The most threads a walk ever runs.
constexpr int kMostWalkThreads = 64;

// The process's limit on open files (1024 when it cannot be told).
size_t OpenFileLimit();

// How many folder descriptors the walk keeps open for their sub-folders: a
// share of the process's limit.
size_t DescriptorBudget();

// Makes the process's table of descriptors large enough for `count` at
// once, before the walk's threads run: growing it while several threads
// share it waits for an RCU grace period (tens of milliseconds) each time
// it doubles, and every open meanwhile waits too.
void ReserveDescriptors(size_t count);
// The same for what a walk of sub-folders may hold at most: its budget and
// its threads' own. Whatever starts a thread of its own before such a walk
// (a cache that reads beside it) calls it first, so that the walk finds the
// table grown.
void ReserveWalkDescriptors();

// Each thread holds a descriptor or two at a time; under a low limit fewer
// than `wanted` threads run.
int WalkThreadsFor(int wanted);

}  // namespace tunevault
