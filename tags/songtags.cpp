#include "tags/songtags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2footer.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegheader.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tunevault {

namespace {

// How far past its ID3v2 tags a file's first audio frame may begin. Some
// taggers leave unaccounted padding there; audio that begins later than
// this is taken for no audio, which also keeps a file that is not an MP3
// from being read to its end in search of a frame.
constexpr long kMaxGapBeforeAudio = 64 * 1024;
// ID3v2 tags in a row at the start of a file that are skipped over.
constexpr int kMaxLeadingTags = 4;
// Reads are served from windows of the file, each read at once with one
// system call: the start (the ID3v2 tag's header and text frames and, in
// most files, the first audio frames), the end (ID3v1 and APE), and one
// more wherever else a read falls (the first audio frame after a tag that
// holds a picture). One page each: every page more costs as much again.
constexpr long kWindowBytes = 4096;

// TagLib may report damaged tags on standard error; a search meets many such
// files and says nothing about them.
class Silent final : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib() {
  static const bool silenced = [] {
    static Silent silent;
    TagLib::setDebugListener(&silent);
    return true;
  }();
  (void)silenced;
}

// A read-only stream over an open descriptor, which it closes. Reads go
// through pread and are served from windows of the file (kWindowBytes), so
// a file's tags cost a few system calls, with no seeking and no stdio
// buffer. Writing does nothing.
class DescriptorStream final : public TagLib::IOStream {
 public:
  DescriptorStream(int fd, const char* name, long length) : fd_(fd), name_(name), length_(length) {}
  ~DescriptorStream() override { ::close(fd_); }
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

  TagLib::FileName name() const override { return name_; }
  TagLib::ByteVector readBlock(unsigned long length) override {
    const long wanted = std::min(static_cast<long>(std::min<unsigned long>(length, LONG_MAX)), length_ - position_);
    if (wanted <= 0) return {};
    // A whole tag that holds a picture, say, is read as it is asked for.
    TagLib::ByteVector block = wanted > kWindowBytes ? ReadAt(position_, wanted) : FromWindow(wanted);
    position_ += static_cast<long>(block.size());
    return block;
  }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position from) override {
    const long base = from == Beginning ? 0 : from == Current ? position_ : length_;
    position_ = std::max(0L, base + offset);
  }
  long tell() const override { return position_; }
  long length() override { return length_; }
  void truncate(long) override {}

 private:
  // TagLib's byte vectors share their bytes: a read served from a window
  // copies none. Each thread keeps its windows' byte vectors from file to
  // file, since a page-sized block costs a large allocation each time, and
  // in glibc's allocator each of those also sorts through the small blocks
  // freed since (TagLib frees a hundred or more a file). By the time the
  // next file is read, nothing shares them any more; were anything to, the
  // byte vector would copy itself before it is written to.
  struct Window {
    explicit Window(TagLib::ByteVector& buffer) : bytes(buffer) {}
    long start = -1;  // none loaded
    TagLib::ByteVector& bytes;

    bool Holds(long from, long count) const {
      return start >= 0 && from >= start && from + count <= start + static_cast<long>(bytes.size());
    }
  };
  struct Buffers {
    TagLib::ByteVector head, tail, spot;
  };
  static Buffers& ThreadBuffers() {
    thread_local Buffers buffers;
    return buffers;
  }

  // Reads `count` bytes at `offset` into `bytes`, cut to what the file held.
  void ReadInto(TagLib::ByteVector& bytes, long offset, long count) const {
    bytes.resize(static_cast<unsigned int>(count));
    const ssize_t got = ::pread(fd_, bytes.data(), static_cast<size_t>(count), offset);
    bytes.resize(got > 0 ? static_cast<unsigned int>(got) : 0);
  }
  TagLib::ByteVector ReadAt(long offset, long count) const {
    TagLib::ByteVector bytes;
    ReadInto(bytes, offset, count);
    return bytes;
  }

  // The read from the window that holds it, loading the one it falls in
  // when none does; as much as the file still holds when it shrank since it
  // was sized.
  TagLib::ByteVector FromWindow(long wanted) {
    Window* window = head_.Holds(position_, wanted)   ? &head_
                     : tail_.Holds(position_, wanted) ? &tail_
                     : spot_.Holds(position_, wanted) ? &spot_
                                                      : nullptr;
    if (window == nullptr) {
      long start = position_;
      if (position_ + wanted <= kWindowBytes) {
        window = &head_;
        start = 0;
      } else if (position_ >= length_ - kWindowBytes) {
        window = &tail_;
        start = length_ - kWindowBytes;
      } else {
        window = &spot_;
      }
      window->start = std::max(0L, start);
      ReadInto(window->bytes, window->start, std::min(kWindowBytes, length_ - window->start));
    }
    const long from = position_ - window->start;
    if (from >= static_cast<long>(window->bytes.size())) return {};
    return window->bytes.mid(static_cast<unsigned int>(from), static_cast<unsigned int>(wanted));
  }

  int fd_;
  const char* name_;
  long length_;
  long position_ = 0;
  Window head_{ThreadBuffers().head}, tail_{ThreadBuffers().tail}, spot_{ThreadBuffers().spot};
};

// The stream as a TagLib file, so that TagLib's own tag and frame header
// readers can read it. The MP3 file reader is left out: it would search a
// file that holds no audio to its end for a frame or a tag.
class StreamFile final : public TagLib::File {
 public:
  explicit StreamFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }

  bool StartsWith(long offset, const TagLib::ByteVector& identifier) {
    seek(offset);
    return readBlock(identifier.size()) == identifier;
  }
};

// The tags' identifiers, made once: TagLib makes a new byte vector for each
// call.
const TagLib::ByteVector& Id3v2Identifier() {
  static const TagLib::ByteVector identifier = TagLib::ID3v2::Header::fileIdentifier();
  return identifier;
}
const TagLib::ByteVector& Id3v1Identifier() {
  static const TagLib::ByteVector identifier = TagLib::ID3v1::Tag::fileIdentifier();
  return identifier;
}
const TagLib::ByteVector& ApeIdentifier() {
  static const TagLib::ByteVector identifier = TagLib::APE::Tag::fileIdentifier();
  return identifier;
}

// The header of the ID3v2 tag at the file's start, when it has one.
void ReadId3v2Header(StreamFile& file, std::optional<TagLib::ID3v2::Header>& header) {
  if (!file.StartsWith(0, Id3v2Identifier())) return;
  file.seek(0);
  header.emplace(file.readBlock(TagLib::ID3v2::Header::size()));
}

// True when a valid MPEG audio frame, followed by a matching one, begins
// within kMaxGapBeforeAudio bytes after the ID3v2 tags at the file's start.
bool HoldsMpegAudio(StreamFile& file, const std::optional<TagLib::ID3v2::Header>& id3v2) {
  long audio = 0;
  if (id3v2 && id3v2->tagSize() != 0) {
    audio = static_cast<long>(id3v2->completeTagSize());
    for (int i = 1; i < kMaxLeadingTags && file.StartsWith(audio, Id3v2Identifier()); ++i) {
      file.seek(audio);
      const TagLib::ID3v2::Header header(file.readBlock(TagLib::ID3v2::Header::size()));
      if (header.tagSize() == 0) break;
      audio += static_cast<long>(header.completeTagSize());
    }
  }
  // Read in blocks: in almost every MP3 the first frame is right there.
  constexpr long kBlock = 1024;
  for (long at = audio; at < audio + kMaxGapBeforeAudio; at += kBlock) {
    file.seek(at);
    const TagLib::ByteVector block = file.readBlock(kBlock + 1);  // one more: a sync across the end
    for (unsigned int i = 0; i + 1 < block.size(); ++i) {
      if (static_cast<unsigned char>(block[i]) != 0xFF || (static_cast<unsigned char>(block[i + 1]) & 0xE0) != 0xE0)
        continue;
      if (TagLib::MPEG::Header(&file, at + static_cast<long>(i), true).isValid()) return true;
    }
    if (block.size() <= static_cast<unsigned int>(kBlock)) break;  // the end of the file
  }
  return false;
}

template <typename Method>
struct ParameterOf;
template <typename Result, typename Class, typename Parameter>
struct ParameterOf<Result (Class::*)(Parameter) const> {
  using Type = Parameter;
};

// The frame factory for the names: the artist (TPE1) and title (TIT2) frames,
// under whichever name the tag's version gives them, are made as TagLib's
// own factory makes them; every other frame it is given becomes an unknown
// frame, which keeps its bytes unparsed.
class NamesFrameFactory final : public TagLib::ID3v2::FrameFactory {
 public:
  static const NamesFrameFactory& Instance() {
    static const NamesFrameFactory factory;
    return factory;
  }

  // TagLib declares its frame header class for frames and their factory
  // only; the factory hook's own parameter type names it here.
  using FrameHeader = std::remove_pointer_t<ParameterOf<decltype(&NamesFrameFactory::updateFrame)>::Type>;

 protected:
  bool updateFrame(FrameHeader* header) const override {
    if (!FrameFactory::updateFrame(header)) return false;  // dropped by TagLib itself
    const TagLib::ByteVector& id = header->frameID();
    return id == "TPE1" || id == "TIT2";
  }
};

bool TakeNames(const TagLib::String& tagArtist, const TagLib::String& tagTitle, std::string& artist,
               std::string& title) {
  const TagLib::String strippedArtist = tagArtist.stripWhiteSpace();
  const TagLib::String strippedTitle = tagTitle.stripWhiteSpace();
  if (strippedArtist.isEmpty() || strippedTitle.isEmpty()) return false;
  artist = strippedArtist.to8Bit(true);
  title = strippedTitle.to8Bit(true);
  return true;
}

bool TakeNames(const TagLib::Tag& tag, std::string& artist, std::string& title) {
  return TakeNames(tag.artist(), tag.title(), artist, title);
}

// The first artist and title frames of an ID3v2 tag, found as TagLib's tag
// reader finds them but without making every frame of the tag.
//
// TagLib's reader goes through the frames one after another and makes each
// with its frame factory. It stops at padding (a zero byte where a frame
// would begin), at a frame whose name is not of capital letters and digits
// or whose size is 0 or runs past the end of the tag, and then the tag's
// artist and title are those of its first TPE1 and TIT2 frames. Here only
// text frames (every name that TagLib turns into TPE1 or TIT2 begins with T,
// in every version) are made, by TagLib's factory, which checks their
// headers itself; the headers of the others are read with TagLib's frame
// header class and checked as the factory checks them. The walk ends once
// both names are found, so the frames after them, pictures and all, are
// never read.
class Id3v2Frames {
 public:
  enum class Walk { kDone, kNeedMore };

  // `data` holds the tag's bytes after its header, all of them (`whole`) or
  // the first ones; `tagBytes` is how many the whole tag gives.
  Id3v2Frames(const TagLib::ID3v2::Header& header, unsigned int tagBytes) : header_(header), tagBytes_(tagBytes) {}

  Walk Read(const TagLib::ByteVector& data, bool whole) {
    using FrameHeader = NamesFrameFactory::FrameHeader;
    const unsigned int version = header_.majorVersion();
    const unsigned int frameHeaderBytes = TagLib::ID3v2::Frame::headerSize(version);
    unsigned int end = tagBytes_;
    if (header_.footerPresent() && TagLib::ID3v2::Footer::size() <= end) end -= TagLib::ID3v2::Footer::size();
    artist_.reset();
    title_.reset();
    // As TagLib's reader counts: in unsigned numbers.
    for (unsigned int at = 0; at < end - frameHeaderBytes;) {
      if (at >= data.size()) return whole ? Walk::kDone : Walk::kNeedMore;
      if (data.at(at) == 0) return Walk::kDone;  // padding
      const TagLib::ByteVector rest = data.mid(at);
      if (whole && data.at(at) == 'T') {
        // A text frame in the whole tag goes to the factory just as TagLib's
        // reader hands it over: the factory checks its header and makes
        // nothing where the reader stops.
        const unsigned int size = Take(rest);
        if (size == 0 || (artist_ && title_)) return Walk::kDone;
        at += size + frameHeaderBytes;
        continue;
      }
      const FrameHeader frameHeader(rest, version);
      const unsigned int size = frameHeader.frameSize();
      // The frame must lie in what was read, and so must the places where
      // the header class looks for the next frame to check an ID3v2.4 size
      // (some taggers wrote plain numbers there). A compressed frame is
      // inflated from where its data begins up to the end of what TagLib is
      // given, so it is read from the whole tag.
      if (!whole && (rest.size() < frameHeaderBytes || size > rest.size() - frameHeaderBytes ||
                     (version >= 4 && size > 127 && !PeeksInside(rest)) || frameHeader.compression()))
        return Walk::kNeedMore;
      const TagLib::ByteVector id = frameHeader.frameID();
      if (id.size() != (version < 3 ? 3u : 4u) || size <= (frameHeader.dataLengthIndicator() ? 4u : 0u) ||
          size > rest.size())
        return Walk::kDone;
      // A version 2.2 name in a version 2.3 tag, as iTunes wrote them.
      const TagLib::ByteVector name = version == 3 && id.at(3) == '\0' ? id.mid(0, 3) : id;
      if (!std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
        return Walk::kDone;
      if (name.at(0) == 'T' && Take(rest) == 0) return Walk::kDone;
      if (artist_ && title_) return Walk::kDone;
      at += size + frameHeaderBytes;
    }
    return Walk::kDone;
  }

  bool Names(std::string& artist, std::string& title) const {
    return artist_ && title_ && TakeNames(artist_->toString(), title_->toString(), artist, title);
  }

 private:
  // The frame at the start of `frame`, made by the factory, kept when it is
  // the first artist or title frame: its size (as its header gives it, not
  // counting the header), or 0 when TagLib makes nothing of it.
  unsigned int Take(const TagLib::ByteVector& frame) {
    std::unique_ptr<TagLib::ID3v2::Frame> made(NamesFrameFactory::Instance().createFrame(frame, &header_));
    if (!made) return 0;
    const unsigned int size = made->size();
    const TagLib::ByteVector id = made->frameID();
    if (id == "TPE1" && !artist_) artist_ = std::move(made);
    else if (id == "TIT2" && !title_) title_ = std::move(made);
    return size;
  }

  // Whether both places where the header class of an ID3v2.4 frame longer
  // than 127 bytes looks for the next frame's name lie inside `rest`.
  static bool PeeksInside(const TagLib::ByteVector& rest) {
    const TagLib::ByteVector field = rest.mid(4, 4);
    const uint64_t synchsafe = TagLib::ID3v2::SynchData::toUInt(field);
    const uint64_t plain = field.toUInt();
    return std::max(synchsafe, plain) + 10 + 4 <= rest.size();
  }

  const TagLib::ID3v2::Header& header_;
  const unsigned int tagBytes_;
  std::unique_ptr<TagLib::ID3v2::Frame> artist_, title_;
};

// The names from the ID3v2 tag at the file's start. The frames are first
// looked for in the window at the file's start, where they are in almost
// every file; only when they may lie further is the whole tag read. A tag
// whose frames lie behind an extended header, or that is unsynchronised as
// a whole, is read by TagLib's tag reader itself.
bool ReadId3v2Names(StreamFile& file, const TagLib::ID3v2::Header& header, std::string& artist, std::string& title) {
  if (header.tagSize() == 0) return false;  // no frames: TagLib reads none either
  if (header.extendedHeader() || (header.unsynchronisation() && header.majorVersion() <= 3))
    return TakeNames(TagLib::ID3v2::Tag(&file, 0, &NamesFrameFactory::Instance()), artist, title);
  // What TagLib's reader reads: the tag's size, or up to the end of the file.
  const long tagBytes = std::min<long>(header.tagSize(), std::max(0L, file.length() - 10));
  Id3v2Frames frames(header, static_cast<unsigned int>(tagBytes));
  const long first = std::min(tagBytes, kWindowBytes - 10);
  file.seek(TagLib::ID3v2::Header::size());
  const TagLib::ByteVector start = file.readBlock(static_cast<unsigned long>(first));
  if (frames.Read(start, static_cast<long>(start.size()) < first || first == tagBytes) ==
      Id3v2Frames::Walk::kNeedMore) {
    file.seek(10);
    frames.Read(file.readBlock(static_cast<unsigned long>(tagBytes)), true);
  }
  return frames.Names(artist, title);
}

// The tags where an MP3 file keeps them: ID3v2 at the start, ID3v1 in the
// last 128 bytes, APE just before ID3v1 or at the end.
bool ReadNames(StreamFile& file, const std::optional<TagLib::ID3v2::Header>& id3v2, std::string& artist,
               std::string& title) {
  if (id3v2 && ReadId3v2Names(file, *id3v2, artist, title)) return true;
  const long id3v1 = file.length() - 128;
  const bool hasId3v1 = id3v1 >= 0 && file.StartsWith(id3v1, Id3v1Identifier());
  const long apeFooter = (hasId3v1 ? id3v1 : file.length()) - static_cast<long>(TagLib::APE::Footer::size());
  if (apeFooter >= 0 && file.StartsWith(apeFooter, ApeIdentifier()) &&
      TakeNames(TagLib::APE::Tag(&file, apeFooter), artist, title))
    return true;
  return hasId3v1 && TakeNames(TagLib::ID3v1::Tag(&file, id3v1), artist, title);
}

}  // namespace

bool ReadSongTags(int dirfd, const char* name, std::string& artist, std::string& title, int64_t* bytes) {
  SilenceTagLib();
  // O_NONBLOCK: a name that turned into a FIFO since it was listed must not
  // hang the search; it is turned away below.
  const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info{};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  const bool plain = S_ISREG(info.st_mode);
  if (bytes != nullptr) *bytes = plain ? static_cast<int64_t>(info.st_size) : -1;
  if (!plain || info.st_size > LONG_MAX) {
    ::close(fd);
    return false;
  }
  DescriptorStream stream(fd, name, static_cast<long>(info.st_size));
  StreamFile file(&stream);
  std::optional<TagLib::ID3v2::Header> id3v2;
  ReadId3v2Header(file, id3v2);
  return HoldsMpegAudio(file, id3v2) && ReadNames(file, id3v2, artist, title);
}

}  // namespace tunevault
