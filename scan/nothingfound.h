// WhyNothingFound: what a search that listed no file would have found with
// another option, so that the user is told why the list stayed empty
// rather than left to guess.
//
// Given the folder searched and the options it was searched with:
//  - subfolders: the search did not go into sub-folders, and the folder has
//    some (a search with sub-folders could list their songs);
//  - otherAudio: the search listed MP3 files only, and the folder (with its
//    sub-folders when the search went into them) holds audio files of other
//    formats, which a search of every audio file lists.
// The look for other formats is a search of its own over the same folders,
// which ends at the first such file; `stop`, when set and it turns true,
// ends it early (nothing is then reported of it). A folder that cannot be
// read suggests nothing.
#pragma once

#include <atomic>
#include <string>

namespace tunevault {

struct NothingFound {
  bool subfolders = false;
  bool otherAudio = false;
  bool any() const { return subfolders || otherAudio; }
};

NothingFound WhyNothingFound(const std::string& folder, bool subdirs, bool allAudio,
                             const std::atomic<bool>* stop = nullptr);

}  // namespace tunevault
