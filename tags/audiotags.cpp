/*
 * Picks a names reader by looking a file name's extension up in a fixed table, then passes it to
 * the shared code that opens the file. Both public functions use the same lookup, so one new table
 * row extends them together.
 */
#include "tags/audiotags.h"

#include <cstring>

#include "tags/apefamilytags.h"
#include "tags/audioproperties.h"
#include "tags/asftags.h"
#include "tags/flactags.h"
#include "tags/mp3tags.h"
#include "tags/mp4tags.h"
#include "tags/oggtags.h"
#include "tags/rifftags.h"
#include "tags/tagfile.h"

namespace tunevault {

namespace {

struct Format {
  const char* extension;  // in lower case
  tagread::NamesReader reader;
};

// Extensions must be lower case here, since ReaderOf folds only the caller's side.
constexpr Format kFormats[] = {
    {"mp3", tagread::ReadMp3Names},        {"aac", tagread::ReadAacNames},
    {"flac", tagread::ReadFlacNames},      {"ogg", tagread::ReadOggNames},
    {"oga", tagread::ReadOggNames},        {"opus", tagread::ReadOggNames},
    {"m4a", tagread::ReadMp4Names},        {"wma", tagread::ReadAsfNames},
    {"wv", tagread::ReadWavPackNames},     {"ape", tagread::ReadMonkeysAudioNames},
    {"mpc", tagread::ReadMusepackNames},   {"wav", tagread::ReadWavNames},
    {"aif", tagread::ReadAiffNames},       {"aiff", tagread::ReadAiffNames},
};

tagread::NamesReader ReaderOf(std::string_view extension) {
  for (const Format& format : kFormats) {
    const std::string_view known = format.extension;
    // Equal sizes keep extension[i] in range below and stop prefixes from matching: "aif" is not
    // taken for "aiff".
    if (known.size() != extension.size()) continue;
    bool same = true;
    for (size_t i = 0; i < known.size() && same; ++i) {
      char c = extension[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == known[i];
    }
    if (same) return format.reader;
  }
  return nullptr;
}

}  // namespace

bool ReadsAudioTagsOf(std::string_view extension) { return ReaderOf(extension) != nullptr; }

bool ReadAudioTags(int dirfd, const char* name, std::string& artist, std::string& title, int64_t* bytes,
                   AudioProperties* properties) {
  const char* dot = std::strrchr(name, '.');
  const char* slash = std::strrchr(name, '/');
  // A dot before the last slash belongs to a directory, so "a.mp3/song" has no extension. A name
  // ending in a dot gives an empty one, which matches no row.
  if (dot == nullptr || (slash != nullptr && slash > dot)) return false;
  const tagread::NamesReader reader = ReaderOf(dot + 1);
  if (reader == nullptr) return false;
  // Without properties only the names are read, and the extension is no longer needed.
  if (properties == nullptr) return tagread::ReadNamesWith(reader, dirfd, name, artist, title, bytes);
  return tagread::ReadNamesAndProperties(reader, dot + 1, dirfd, name, artist, title, bytes, *properties);
}

}  // namespace tunevault
