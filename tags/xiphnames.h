// ReadXiphNames: the artist and title of a Vorbis comment (FLAC, Ogg Vorbis,
// Opus, Speex), read from a source of bytes that may skip what it does not
// need, such as a cover a comment holds as one of its fields.
//
// The fields are walked by their lengths as TagLib's comment reader walks
// them; only the ARTIST and TITLE fields (in any letter case) are read, and
// their values are decoded and joined as TagLib's reader does: as UTF-8,
// empty values left out, several values of a key joined with a space. A field larger than kMaxTextBytes is
// skipped unread, and only the first kMaxItems fields are looked at
// (tags/tagfile.h).
#pragma once

#include <string>

#include "tags/tagfile.h"

namespace tunevault::tagread {

// Bytes read in order, which may be skipped over.
class ByteSource {
 public:
  // Appends the next `count` bytes to `bytes`; false, with what there was
  // appended, where the source ends first.
  virtual bool Read(unsigned int count, std::string& bytes) = 0;
  // Skips `count` bytes; false where the source ends first.
  virtual bool Skip(unsigned long count) = 0;
  // The file the bytes come from, whose extras (the album and track) the
  // comment's fields go to when they are wanted.
  virtual TagFile* File() = 0;

 protected:
  ~ByteSource() = default;
};

// The bytes of a file from `start` to `end`.
class FileRange final : public ByteSource {
 public:
  FileRange(TagFile& file, long start, long end) : file_(file), at_(start), end_(end) {}
  bool Read(unsigned int count, std::string& bytes) override;
  bool Skip(unsigned long count) override;
  TagFile* File() override { return &file_; }

 private:
  TagFile& file_;
  long at_, end_;
};

// The names of the comment that `source` begins with (its vendor length);
// its ALBUM and TRACKNUMBER fields go to the file's extras when wanted.
bool ReadXiphNames(ByteSource& source, std::string& artist, std::string& title);

}  // namespace tunevault::tagread
