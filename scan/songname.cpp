#include "scan/songname.h"

namespace tunevault {

SongName SplitSongName(std::string_view fileName) {
  const size_t space = fileName.find(" - ");
  if (space == std::string_view::npos) return {fileName, {}};
  const size_t hyphen = space + 1;
  const size_t songStart = hyphen + 1;
  // The last four bytes are the extension; a name too short to hold one
  // after the hyphen gives an empty song name.
  const size_t songEnd = fileName.size() >= 4 ? fileName.size() - 4 : 0;
  const std::string_view song =
      songEnd > songStart ? fileName.substr(songStart, songEnd - songStart) : std::string_view();
  return {fileName.substr(0, hyphen), song};
}

}  // namespace tunevault
