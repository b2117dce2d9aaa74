/*
 * Each reader tests its format's mark first and calls ReadTailNames only when it matches, so a
 * file with the wrong mark is turned down before its tags are looked for.
 */
#include "tags/apefamilytags.h"

#include <taglib/id3v2header.h>

#include <optional>

#include "tags/id3v2names.h"
#include "tags/tailtags.h"

namespace tunevault::tagread {

namespace {

// Where the stream begins: after an ID3v2 tag at the start, if any.
long StreamStart(TagFile& file) {
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, 0, id3v2);
  // The complete size counts the tag's own header and footer, so a 1000-byte tag body without a
  // footer puts the stream at 1010.
  return id3v2 ? static_cast<long>(id3v2->completeTagSize()) : 0;
}

}  // namespace

bool ReadWavPackNames(TagFile& file, std::string& artist, std::string& title) {
  // The mark is accepted at byte 0 only, even when an ID3v2 tag stands there.
  return file.StartsWith(0, "wvpk") && ReadTailNames(file, artist, title);
}

bool ReadMonkeysAudioNames(TagFile& file, std::string& artist, std::string& title) {
  return file.StartsWith(StreamStart(file), "MAC ") && ReadTailNames(file, artist, title);
}

bool ReadMusepackNames(TagFile& file, std::string& artist, std::string& title) {
  const long start = StreamStart(file);
  return (file.StartsWith(start, "MPCK") || file.StartsWith(start, "MP+")) && ReadTailNames(file, artist, title);
}

}  // namespace tunevault::tagread
