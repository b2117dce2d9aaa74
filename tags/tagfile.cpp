#include "tags/tagfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/tdebuglistener.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace tunevault::tagread {

namespace {

// Reads are served from windows of the file, each read at once with one
// system call: the start (where most tags begin), the end (where others
// end), and one more wherever else a read falls. One page each: every page
// more costs as much again.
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
class DescriptorStream final : public PeekStream {
 public:
  DescriptorStream(int fd, const char* name, long length) : fd_(fd), name_(name), length_(length) {}
  ~DescriptorStream() override { ::close(fd_); }
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

  TagLib::FileName name() const override { return name_; }
  TagLib::ByteVector readBlock(unsigned long length) override {
    // No reader asks for more than a tag may hold; were one to, it gets the
    // part that may be walked.
    const long wanted = std::min({static_cast<long>(std::min<unsigned long>(length, LONG_MAX)), kMaxWalkBytes + 64,
                                  length_ - position_});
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

  std::string_view Peek(long offset, unsigned int count) override {
    const long wanted = std::min(static_cast<long>(count), length_ - offset);
    if (offset < 0 || wanted <= 0) return {};
    if (wanted > kWindowBytes) return {};  // larger reads go through readBlock
    const Window& window = WindowFor(offset, wanted);
    const long from = offset - window.start;
    const long size = static_cast<long>(window.bytes.size());
    if (from >= size) return {};
    return std::string_view(std::as_const(window.bytes).data() + from, static_cast<size_t>(std::min(wanted, size - from)));
  }

  // The window that holds the `wanted` bytes at `offset`, loading the one
  // they fall in when none does; it holds as much as the file still holds
  // when it shrank since it was sized.
  Window& WindowFor(long offset, long wanted) {
    Window* window = head_.Holds(offset, wanted)   ? &head_
                     : tail_.Holds(offset, wanted) ? &tail_
                     : spot_.Holds(offset, wanted) ? &spot_
                                                   : nullptr;
    if (window == nullptr) {
      long start = offset;
      if (offset + wanted <= kWindowBytes) {
        window = &head_;
        start = 0;
      } else if (offset >= length_ - kWindowBytes) {
        window = &tail_;
        start = length_ - kWindowBytes;
      } else {
        window = &spot_;
      }
      window->start = std::max(0L, start);
      ReadInto(window->bytes, window->start, std::min(kWindowBytes, length_ - window->start));
    }
    return *window;
  }

  // The read from the window that holds it.
  TagLib::ByteVector FromWindow(long wanted) {
    const Window& window = WindowFor(position_, wanted);
    const long from = position_ - window.start;
    if (from >= static_cast<long>(window.bytes.size())) return {};
    return window.bytes.mid(static_cast<unsigned int>(from), static_cast<unsigned int>(wanted));
  }

  int fd_;
  const char* name_;
  long length_;
  long position_ = 0;
  Window head_{ThreadBuffers().head}, tail_{ThreadBuffers().tail}, spot_{ThreadBuffers().spot};
};

}  // namespace

bool TagFile::StartsWith(long offset, std::string_view identifier) { return Peek(offset, static_cast<unsigned int>(identifier.size())) == identifier; }

TagLib::ByteVector TagFile::ReadAt(long offset, unsigned int count) {
  seek(offset);
  return readBlock(count);
}

uint32_t BigEndian32(std::string_view bytes, size_t at) {
  if (bytes.size() < at + 4) return 0;
  uint32_t n = 0;
  for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(bytes[at + i]);
  return n;
}

uint32_t LittleEndian32(std::string_view bytes, size_t at) {
  if (bytes.size() < at + 4) return 0;
  uint32_t n = 0;
  for (size_t i = 4; i > 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[at + i - 1]);
  return n;
}

uint64_t BigEndian(std::string_view bytes, size_t at, size_t count) {
  if (count > 8 || bytes.size() < at + count) return 0;
  uint64_t n = 0;
  for (size_t i = 0; i < count; ++i) n = n << 8 | static_cast<unsigned char>(bytes[at + i]);
  return n;
}

uint64_t LittleEndian(std::string_view bytes, size_t at, size_t count) {
  if (count > 8 || bytes.size() < at + count) return 0;
  uint64_t n = 0;
  for (size_t i = count; i > 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[at + i - 1]);
  return n;
}

bool TakeNames(const TagLib::String& tagArtist, const TagLib::String& tagTitle, std::string& artist,
               std::string& title) {
  const TagLib::String strippedArtist = tagArtist.stripWhiteSpace();
  const TagLib::String strippedTitle = tagTitle.stripWhiteSpace();
  if (strippedArtist.isEmpty() || strippedTitle.isEmpty()) return false;
  // A text of characters that UTF-8 cannot hold (a damaged frame's) can be
  // non-empty and still come out as no bytes at all: what counts is the text
  // given.
  std::string artistText = strippedArtist.to8Bit(true);
  std::string titleText = strippedTitle.to8Bit(true);
  if (artistText.empty() || titleText.empty()) return false;
  artist = std::move(artistText);
  title = std::move(titleText);
  return true;
}

void KeepAlbum(TagFile& file, const TagLib::String& album) {
  AlbumTrack* extras = file.Extras();
  if (extras == nullptr || !extras->album.empty()) return;
  const TagLib::String stripped = album.stripWhiteSpace();
  if (stripped.isEmpty() || stripped.size() > kMaxTextBytes) return;
  extras->album = stripped.to8Bit(true);
}

void KeepAlbum(TagFile& file, std::string_view utf8) {
  AlbumTrack* extras = file.Extras();
  if (extras == nullptr || !extras->album.empty()) return;
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!utf8.empty() && blank(utf8.front())) utf8.remove_prefix(1);
  while (!utf8.empty() && blank(utf8.back())) utf8.remove_suffix(1);
  if (utf8.size() <= kMaxTextBytes) extras->album = utf8;
}

void KeepTrack(TagFile& file, std::string_view text) {
  if (file.Extras() == nullptr || file.Extras()->track != 0) return;
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) text.remove_prefix(1);
  uint32_t number = 0;
  for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 100000; ++i)
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
  KeepTrack(file, number);
}

void KeepTrack(TagFile& file, uint32_t track) {
  AlbumTrack* extras = file.Extras();
  if (extras != nullptr && extras->track == 0) extras->track = track;
}

void KeepTrack(TagFile& file, const TagLib::String& track) {
  if (file.Extras() == nullptr || file.Extras()->track != 0) return;
  KeepTrack(file, std::string_view(track.to8Bit(true)));
}

bool KeyIs(std::string_view key, const char* upper) {
  unsigned int i = 0;
  for (; upper[i] != '\0'; ++i) {
    if (i >= key.size()) return false;
    char c = key[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return i == key.size();
}

bool ReadFileWith(int dirfd, const char* name, int64_t* bytes, FileReader read, void* context) {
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
  TagFile file(&stream);
  return read(file, context);
}

bool ReadNamesWith(NamesReader reader, int dirfd, const char* name, std::string& artist, std::string& title,
                   int64_t* bytes) {
  struct Names {
    NamesReader reader;
    std::string& artist;
    std::string& title;
  } names{reader, artist, title};
  return ReadFileWith(
      dirfd, name, bytes,
      [](TagFile& file, void* context) {
        auto& n = *static_cast<Names*>(context);
        return n.reader(file, n.artist, n.title);
      },
      &names);
}

}  // namespace tunevault::tagread
