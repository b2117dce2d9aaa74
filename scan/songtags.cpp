#include "scan/songtags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegheader.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace tunevault {

namespace {

// How far past its ID3v2 tags a file's first audio frame may begin. Some
// taggers leave unaccounted padding there; audio that begins later than
// this is taken for no audio, which also keeps a file that is not an MP3
// from being read to its end in search of a frame.
constexpr long kMaxGapBeforeAudio = 64 * 1024;
// ID3v2 tags in a row at the start of a file that are skipped over.
constexpr int kMaxLeadingTags = 4;
// The parts of a file that almost every read falls in, each read at once:
// the start (the ID3v2 tag and the first frames) and the end (ID3v1, APE).
constexpr long kHeadBytes = 8 * 1024;
constexpr long kTailBytes = 4 * 1024;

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
// through pread, and the start and the end of the file are each read once
// and served from memory, so a file's tags cost a few system calls, with no
// seeking and no stdio buffer. Writing does nothing.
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
    TagLib::ByteVector block;
    if (!Cached(head_, 0, kHeadBytes, wanted, block) && !Cached(tail_, length_ - kTailBytes, kTailBytes, wanted, block))
      block = ReadAt(position_, wanted);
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
  struct Window {
    long start = 0;
    TagLib::ByteVector bytes;
  };

  // Small reads go through a buffer of the thread's own: a TagLib byte
  // vector of a given size is filled byte by byte before the read would
  // overwrite it.
  TagLib::ByteVector ReadAt(long offset, long count) const {
    constexpr long kScratch = 64 * 1024 + 1;
    thread_local char scratch[kScratch];
    if (count > kScratch) {
      TagLib::ByteVector bytes(static_cast<unsigned int>(count), '\0');
      const ssize_t got = ::pread(fd_, bytes.data(), static_cast<size_t>(count), offset);
      bytes.resize(got > 0 ? static_cast<unsigned int>(got) : 0);
      return bytes;
    }
    const ssize_t got = ::pread(fd_, scratch, static_cast<size_t>(count), offset);
    return got > 0 ? TagLib::ByteVector(scratch, static_cast<unsigned int>(got)) : TagLib::ByteVector();
  }

  // Serves the read from `window`, the `size` bytes from `start` (loaded on
  // first use), when it lies inside them.
  bool Cached(std::optional<Window>& window, long start, long size, long wanted, TagLib::ByteVector& block) const {
    start = std::max(0L, start);
    size = std::min(size, length_ - start);
    if (position_ < start || position_ + wanted > start + size) return false;
    if (!window) window = Window{start, ReadAt(start, size)};
    const long from = position_ - window->start;
    if (from + wanted > static_cast<long>(window->bytes.size())) return false;  // the file shrank
    block = window->bytes.mid(static_cast<unsigned int>(from), static_cast<unsigned int>(wanted));
    return true;
  }

  int fd_;
  const char* name_;
  long length_;
  long position_ = 0;
  mutable std::optional<Window> head_;
  mutable std::optional<Window> tail_;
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

// True when a valid MPEG audio frame, followed by a matching one, begins
// within kMaxGapBeforeAudio bytes after the ID3v2 tags at the file's start.
bool HoldsMpegAudio(StreamFile& file) {
  long audio = 0;
  for (int i = 0; i < kMaxLeadingTags && file.StartsWith(audio, TagLib::ID3v2::Header::fileIdentifier()); ++i) {
    file.seek(audio);
    const TagLib::ID3v2::Header header(file.readBlock(TagLib::ID3v2::Header::size()));
    if (header.tagSize() == 0) break;
    audio += static_cast<long>(header.completeTagSize());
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

// The frame factory for the names: the artist (TPE1) and title (TIT2) frames,
// under whichever name the tag's version gives them, are read as TagLib
// reads them. Every other frame becomes an unknown frame, which keeps its
// bytes unparsed: a tag's album, track, genre, comments and pictures cost
// nothing but their headers. Which frame is the artist's, and so the names,
// stay those of TagLib's own factory, since the tag keeps every frame in order.
template <typename Method>
struct ParameterOf;
template <typename Result, typename Class, typename Parameter>
struct ParameterOf<Result (Class::*)(Parameter) const> {
  using Type = Parameter;
};

class NamesFrameFactory final : public TagLib::ID3v2::FrameFactory {
 public:
  static const NamesFrameFactory& Instance() {
    static const NamesFrameFactory factory;
    return factory;
  }

 protected:
  // TagLib declares the frame header class for frames and their factory
  // only; the hook's own parameter type names it here.
  using FrameHeader = ParameterOf<decltype(&NamesFrameFactory::updateFrame)>::Type;

  bool updateFrame(FrameHeader header) const override {
    if (!FrameFactory::updateFrame(header)) return false;  // dropped by TagLib itself
    const TagLib::ByteVector& id = header->frameID();
    return id == "TPE1" || id == "TIT2";
  }
};

bool TakeNames(const TagLib::Tag& tag, std::string& artist, std::string& title) {
  const TagLib::String tagArtist = tag.artist().stripWhiteSpace();
  const TagLib::String tagTitle = tag.title().stripWhiteSpace();
  if (tagArtist.isEmpty() || tagTitle.isEmpty()) return false;
  artist = tagArtist.to8Bit(true);
  title = tagTitle.to8Bit(true);
  return true;
}

// The tags where an MP3 file keeps them: ID3v2 at the start, ID3v1 in the
// last 128 bytes, APE just before ID3v1 or at the end.
bool ReadNames(StreamFile& file, std::string& artist, std::string& title) {
  if (file.StartsWith(0, TagLib::ID3v2::Header::fileIdentifier()) &&
      TakeNames(TagLib::ID3v2::Tag(&file, 0, &NamesFrameFactory::Instance()), artist, title))
    return true;
  const long id3v1 = file.length() - 128;
  const bool hasId3v1 = id3v1 >= 0 && file.StartsWith(id3v1, TagLib::ID3v1::Tag::fileIdentifier());
  const long apeFooter = (hasId3v1 ? id3v1 : file.length()) - static_cast<long>(TagLib::APE::Footer::size());
  if (apeFooter >= 0 && file.StartsWith(apeFooter, TagLib::APE::Tag::fileIdentifier()) &&
      TakeNames(TagLib::APE::Tag(&file, apeFooter), artist, title))
    return true;
  return hasId3v1 && TakeNames(TagLib::ID3v1::Tag(&file, id3v1), artist, title);
}

}  // namespace

bool ReadSongTags(int dirfd, const char* name, std::string& artist, std::string& title) {
  SilenceTagLib();
  // O_NONBLOCK: a name that turned into a FIFO since it was listed must not
  // hang the search; it is turned away below.
  const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > LONG_MAX) {
    ::close(fd);
    return false;
  }
  DescriptorStream stream(fd, name, static_cast<long>(info.st_size));
  StreamFile file(&stream);
  return HoldsMpegAudio(file) && ReadNames(file, artist, title);
}

}  // namespace tunevault
