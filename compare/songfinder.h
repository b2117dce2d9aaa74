// SongFinder: whether a text finds a song, as find reads it
// (text/loosefind.h): every word of the text in the artist's or the song's
// LooseLetters, in any order. A text of nothing but white space finds every
// song.
//
// For a text whose words are ASCII the fields' letters are written out
// from tables (text/quickletters.h), so most fields are never folded.
// Safe to use from several threads at once: each thread works in room of
// its own.
#pragma once

#include <string_view>

#include "listfile/entrylist.h"
#include "text/loosefind.h"

namespace tunevault {

class SongFinder {
 public:
  explicit SongFinder(std::string_view text);

  const LooseQuery& Query() const { return query_; }
  bool Finds(EntryView entry) const;

 private:
  LooseQuery query_;
  bool quick_;
};

}  // namespace tunevault
