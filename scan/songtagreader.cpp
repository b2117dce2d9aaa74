#include "scan/songtagreader.h"

#include "tags/audiotags.h"
#include "tags/songtags.h"

namespace tunevault {

SongNamesFn SongTagReader(SongFiles files) {
  // MP3 files alone are read as they always were; every audio file by its
  // format's reader, which reads MP3 files alike.
  if (files == SongFiles::kAllAudio) return ReadAudioTags;
  return ReadSongTags;
}

}  // namespace tunevault
