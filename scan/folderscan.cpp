/*
 * Decides which names count as songs and lists one folder in a single pass, sending sub-folder
 * paths to the caller's vector and song files to the sink. The name is tested before the size is
 * asked for, so only files that could be listed cost a lookup.
 */
#include "scan/folderscan.h"

#include <cerrno>

#include "scan/audiofiles.h"
#include "scan/folderreader.h"

namespace tunevault {

bool IsMp3Name(std::string_view name) {
  // Keeps the tail pointer below from starting before the name; ".mp3" alone, exactly four bytes,
  // passes.
  if (name.size() < 4) return false;
  const char* tail = name.data() + name.size() - 4;
  // Fold ASCII letters only; the locale plays no part.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return tail[0] == '.' && lower(tail[1]) == 'm' && lower(tail[2]) == 'p' && tail[3] == '3';
}

bool IsShortOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

bool IsSongName(std::string_view name, SongFiles files) {
  return files == SongFiles::kMp3 ? IsMp3Name(name) : IsAudioName(name);
}

bool ScanFolder(const std::string& folder, std::vector<std::string>* subfolders, Mp3Sink* mp3, int* error,
                SongFiles files) {
  FolderReader reader(folder);
  if (!reader.IsOpen()) {
    if (error != nullptr) *error = reader.Error();
    return false;
  }
  // A copy of the folder's path, taken before anything is appended to
  // `subfolders`, which may hold `folder` itself.
  std::string child;
  size_t base = 0;
  if (subfolders != nullptr) {
    child = folder;
    base = child.size();
  }
  FolderEntry entry;
  while (reader.Next(entry)) {
    if (entry.hidden()) continue;
    if (entry.kind == EntryKind::kFolder) {
      if (subfolders == nullptr) continue;
      // Cuts the buffer back to the folder's own path: after "/m/a/" a base of 3 leaves "/m/",
      // ready for "b/".
      child.resize(base);
      child.append(entry.name);
      child.push_back('/');
      subfolders->push_back(child);
    } else if (mp3 != nullptr && (entry.kind == EntryKind::kFile || entry.kind == EntryKind::kLink) &&
               IsSongName(entry.name, files)) {
      const int64_t bytes = reader.PlainFileSize(entry);
      if (bytes >= 0) mp3->Mp3File(reader.Descriptor(), entry.name, bytes);
    }
  }
  // Next returns false at the end and on failure alike, so only the error tells a whole listing
  // from a broken one.
  if (reader.Error() != 0) {
    if (error != nullptr) *error = reader.Error();
    return false;
  }
  return true;
}

}  // namespace tunevault
