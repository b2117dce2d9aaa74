#include "scan/songname.h"

namespace tunevault {

SongName SplitSongName(std::string_view fileName) { return SplitSongName(fileName, 4); }

SongName SplitSongName(std::string_view fileName, size_t extensionBytes) {
  const size_t space = fileName.find(" - ");
  if (space == std::string_view::npos) return {fileName, {}};
  const size_t hyphen = space + 1;
  const size_t songStart = hyphen + 1;
  // The last bytes are the extension; a name too short to hold one after the
  // hyphen gives an empty song name.
  const size_t songEnd = fileName.size() >= extensionBytes ? fileName.size() - extensionBytes : 0;
  const std::string_view song =
      songEnd > songStart ? fileName.substr(songStart, songEnd - songStart) : std::string_view();
  return {fileName.substr(0, hyphen), song};
}

}  // namespace tunevault
