// ScanFolder: one pass over one folder for the search, finding both the
// sub-folders to walk into and the MP3 files to list.
//
// Accepted sub-folders are real folders (a link is never followed, so a link
// loop cannot trap the walk) whose names do not begin with '.'. Any other
// name is accepted, dots included: "Vol. 2", "R.E.M." and "old.tapes" are
// walked like every other folder.
//
// MP3 files are the names whose last four bytes are ".mp3" in any letter
// case, not hidden, that are plain files or links that lead to plain files
// (sized by the file they lead to). Folders, FIFOs, sockets, devices and
// dangling links are never MP3 files, whatever their name. Only MP3 files are
// looked up for their size; no other entry costs a lookup. Asked for every
// audio file (SongFiles::kAllAudio), the same holds for every name that
// IsAudioName (scan/audiofiles.h) takes, MP3s among them.
//
// Entries are reported in the order the file system lists them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tunevault {

// True when the name's last four bytes are ".mp3", letters in any case.
bool IsMp3Name(std::string_view name);

// A folder a search could not read, and the errno that said why.
struct FolderError {
  std::string folder;
  int error = 0;
};

// True for the errors that say the process or the system has run out of
// descriptors or memory (EMFILE, ENFILE, ENOMEM), which tell nothing about
// the folder or file that could not be opened.
bool IsShortOfResources(int error);

// Which files a search lists: MP3 files alone, or every audio file.
enum class SongFiles : uint8_t { kMp3, kAllAudio };

// True when a search for `files` lists a file of this name.
bool IsSongName(std::string_view name, SongFiles files);

// Receives the MP3 files of a folder: the name (no path) and size in bytes,
// and the open folder's descriptor, through which the file can be reached.
class Mp3Sink {
 public:
  virtual void Mp3File(int dirfd, std::string_view name, int64_t bytes) = 0;

 protected:
  ~Mp3Sink() = default;
};

// Lists `folder` (a path ending with '/') once. With `subfolders` set, every
// accepted sub-folder is appended to it as folder + name + '/'; with `mp3`
// set, every MP3 file (every audio file, for kAllAudio) is handed to it. Returns false when the folder cannot
// be opened, having reported nothing, or when its listing fails part way,
// having reported what was read before; `error`, when set, is then the errno
// that said why. `subfolders` may be the vector that `folder` lives in.
bool ScanFolder(const std::string& folder, std::vector<std::string>* subfolders, Mp3Sink* mp3,
                int* error = nullptr, SongFiles files = SongFiles::kMp3);

}  // namespace tunevault
