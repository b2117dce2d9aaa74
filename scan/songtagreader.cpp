#include "scan/songtagreader.h"

#include "tags/songtags.h"

namespace tunevault {

SongNamesFn SongTagReader([[maybe_unused]] SongFiles files) {
  // One reader for every format: it names the MP3 files among them and gives
  // no names for the rest.
  return ReadSongTags;
}

}  // namespace tunevault
