// The common ground of the tag readers: a file opened once for its tags, the
// limits no tag may pass, and how names are taken from a tag.
//
// ReadNamesWith opens `name` in the folder `dirfd` (or AT_FDCWD and a path)
// read-only, following a link, turns away what is no plain file, and hands
// the file to a format's reader as a TagFile: a TagLib file over the open
// descriptor whose reads are served from a few page-sized windows of the
// file (its start, its end, one more wherever else a read falls), so that a
// file's tags cost a few system calls. Nothing is ever written. With `bytes`
// (see SongNamesFn, scan/foundsong.h) it gives the size of what it opened,
// or -1 when that is no plain file, and leaves it as it was when the file
// cannot be opened.
//
// The limits keep a scan's memory small whatever a file holds or claims to
// hold: a text larger than kMaxTextBytes (as declared, or once inflated) is
// not read, a tag of more than kMaxItems items is not walked, and nothing
// past the first kMaxWalkBytes of a tag or a file's metadata is looked at.
// A tag that breaks a limit gives no names; the file then keeps the names
// of its other tags or of its file name.
#pragma once

#include <taglib/tbytevector.h>
#include <taglib/tfile.h>
#include <taglib/tiostream.h>
#include <taglib/tstring.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tunevault::tagread {

constexpr unsigned int kMaxTextBytes = 64 * 1024;
constexpr unsigned int kMaxItems = 512;
constexpr long kMaxWalkBytes = 4L * 1024 * 1024;

// What the names readers also keep, when their caller asks, of the tags they
// read on their way to the names: the album, and the track number, each
// from the first of the file's tags (in the order the reader reads them)
// that holds it. Only what lies in the bytes read for the names is looked
// at: a tag is never read further for these alone.
struct AlbumTrack {
  std::string album;   // UTF-8, without white space at either end
  uint32_t track = 0;  // 0: none
};

// A stream that can also show bytes of its windows without copying them.
class PeekStream : public TagLib::IOStream {
 public:
  // Up to `count` bytes at `offset`, no more than a window (4 KB): fewer
  // where the file ends, none past that size. Valid until the next read.
  virtual std::string_view Peek(long offset, unsigned int count) = 0;
};

// A file open for its tags (see above). Reads past the end give what the
// file holds; a read larger than a window is served by one read of its own.
class TagFile final : public TagLib::File {
 public:
  explicit TagFile(PeekStream* stream) : TagLib::File(stream), stream_(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }

  // Whether the bytes at `offset` are `identifier`.
  bool StartsWith(long offset, std::string_view identifier);
  // The `count` bytes at `offset`, fewer where the file ends.
  TagLib::ByteVector ReadAt(long offset, unsigned int count);
  // The same without a copy, for walking headers: see PeekStream::Peek.
  std::string_view Peek(long offset, unsigned int count) { return stream_->Peek(offset, count); }

  // Where the album and track go, when they are wanted; null otherwise.
  AlbumTrack* Extras() const { return extras_; }
  void WantExtras(AlbumTrack* extras) { extras_ = extras; }

  // Where a reader found the first audio frame of a stream of frames (MP3,
  // AAC), so that the properties read from the same file need not look for
  // it again: `kind` names the stream, -1 where none was found.
  void KeepFirstFrame(int kind, long at) { frameKind_ = kind, firstFrame_ = at; }
  bool FirstFrame(int kind, long& at) const {
    if (frameKind_ != kind) return false;
    at = firstFrame_;
    return true;
  }

 private:
  PeekStream* stream_;
  AlbumTrack* extras_ = nullptr;
  int frameKind_ = 0;
  long firstFrame_ = -1;
};

// Keeps a tag's album text, or its track number given as a text ("3",
// "03/12"), where the file's extras are wanted and none is kept yet.
void KeepAlbum(TagFile& file, const TagLib::String& album);
void KeepTrack(TagFile& file, const TagLib::String& track);
void KeepAlbum(TagFile& file, std::string_view utf8);
void KeepTrack(TagFile& file, std::string_view text);
void KeepTrack(TagFile& file, uint32_t track);

// Numbers in bytes shown by Peek, zero where they fall short.
uint32_t BigEndian32(std::string_view bytes, size_t at = 0);
uint32_t LittleEndian32(std::string_view bytes, size_t at = 0);
// Numbers of `count` bytes (at most 8), zero where they fall short.
uint64_t BigEndian(std::string_view bytes, size_t at, size_t count);
uint64_t LittleEndian(std::string_view bytes, size_t at, size_t count);

// Names from a tag: true, with both set as UTF-8, when both are non-empty
// once white space is stripped from both ends; false leaves both untouched.
bool TakeNames(const TagLib::String& tagArtist, const TagLib::String& tagTitle, std::string& artist,
               std::string& title);

// Whether the ASCII bytes `key` equal `upper` (capital letters) in any case.
bool KeyIs(std::string_view key, const char* upper);

// A format's reader: the names from the file's tags, false when it holds
// none that gives both, or is not of that format.
using NamesReader = bool (*)(TagFile& file, std::string& artist, std::string& title);

// Opens the file as ReadNamesWith does and hands it to `read` with
// `context`: false when it cannot be opened or is no plain file, else what
// `read` gives.
using FileReader = bool (*)(TagFile& file, void* context);
bool ReadFileWith(int dirfd, const char* name, int64_t* bytes, FileReader read, void* context);

bool ReadNamesWith(NamesReader reader, int dirfd, const char* name, std::string& artist, std::string& title,
                   int64_t* bytes);

}  // namespace tunevault::tagread
