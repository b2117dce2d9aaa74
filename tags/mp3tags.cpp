#include "tags/mp3tags.h"

#include <taglib/id3v2header.h>
#include <taglib/mpegheader.h>

#include <optional>

#include "tags/id3v2names.h"
#include "tags/songtags.h"
#include "tags/tailtags.h"

namespace tunevault::tagread {

namespace {

// How far past its ID3v2 tags a file's first audio frame may begin. Some
// taggers leave unaccounted padding there; audio that begins later than
// this is taken for no audio, which also keeps a file that is not of the
// format from being read to its end in search of a frame.
constexpr long kMaxGapBeforeAudio = 64 * 1024;
// ID3v2 tags in a row at the start of a file that are skipped over.
constexpr int kMaxLeadingTags = 4;

// Where the audio begins: after the ID3v2 tags at the file's start.
long AudioStart(TagFile& file, const std::optional<TagLib::ID3v2::Header>& id3v2) {
  long audio = 0;
  if (id3v2 && id3v2->tagSize() != 0) {
    audio = static_cast<long>(id3v2->completeTagSize());
    for (int i = 1; i < kMaxLeadingTags; ++i) {
      std::optional<TagLib::ID3v2::Header> next;
  ReadId3v2Header(file, audio, next);
      if (!next || next->tagSize() == 0) break;
      audio += static_cast<long>(next->completeTagSize());
    }
  }
  return audio;
}

// True when a frame that `valid` accepts begins within kMaxGapBeforeAudio
// bytes of `audio`, `valid` being given the byte after a 0xFF byte and
// where that 0xFF byte is.
template <typename Valid>
bool FindsFrame(TagFile& file, long audio, Valid valid) {
  // Read in blocks: in almost every file the first frame is right there.
  constexpr long kBlock = 1024;
  for (long at = audio; at < audio + kMaxGapBeforeAudio; at += kBlock) {
    const TagLib::ByteVector block = file.ReadAt(at, kBlock + 1);  // one more: a sync across the end
    for (unsigned int i = 0; i + 1 < block.size(); ++i) {
      if (static_cast<unsigned char>(block[i]) == 0xFF &&
          valid(static_cast<unsigned char>(block[i + 1]), at + static_cast<long>(i)))
        return true;
    }
    if (block.size() <= static_cast<unsigned int>(kBlock)) break;  // the end of the file
  }
  return false;
}

}  // namespace

bool ReadMp3Names(TagFile& file, std::string& artist, std::string& title) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  // A valid MPEG audio frame header, followed by a matching one.
  const bool audio = FindsFrame(file, AudioStart(file, id3v2), [&](unsigned char second, long at) {
    return (second & 0xE0) == 0xE0 && TagLib::MPEG::Header(&file, at, true).isValid();
  });
  if (!audio) return false;
  return (id3v2 && ReadId3v2Names(file, 0, *id3v2, artist, title)) || ReadTailNames(file, artist, title);
}

bool ReadAacNames(TagFile& file, std::string& artist, std::string& title) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  // An ADTS header (sync, layer 0, a sampling index in use, a frame length
  // that holds its header) whose frame is followed by the next one's sync,
  // or by the file's end.
  const bool audio = FindsFrame(file, AudioStart(file, id3v2), [&](unsigned char second, long at) {
    if ((second & 0xF6) != 0xF0) return false;
    const TagLib::ByteVector header = file.ReadAt(at, 7);
    if (header.size() < 7) return false;
    const auto byte = [&](unsigned int n) { return static_cast<unsigned char>(header[n]); };
    if ((byte(1) & 0xF6) != 0xF0 || ((byte(2) >> 2) & 0x0F) > 12) return false;
    const long length = static_cast<long>((byte(3) & 0x03) << 11 | byte(4) << 3 | byte(5) >> 5);
    if (length < 7) return false;
    if (at + length >= file.length()) return at + length == file.length();
    const TagLib::ByteVector next = file.ReadAt(at + length, 2);
    return next.size() == 2 && static_cast<unsigned char>(next[0]) == 0xFF &&
           (static_cast<unsigned char>(next[1]) & 0xF6) == 0xF0;
  });
  if (!audio) return false;
  return (id3v2 && ReadId3v2Names(file, 0, *id3v2, artist, title)) || ReadTailNames(file, artist, title);
}

}  // namespace tunevault::tagread

namespace tunevault {

bool ReadSongTags(int dirfd, const char* name, std::string& artist, std::string& title, int64_t* bytes) {
  return tagread::ReadNamesWith(tagread::ReadMp3Names, dirfd, name, artist, title, bytes);
}

}  // namespace tunevault
