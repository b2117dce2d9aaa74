// The reader of song list files: the whole file is read into memory at once
// and the passes over its lines (finding the width line, the tag, then
// cutting the entries) run over that copy. No pass keeps anything per line,
// so a file of millions of empty lines takes no more memory than its
// entries do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "listfile/bytebuffer.h"
#include "listfile/ioerror.h"
#include "listfile/songlist.h"
#include "listfile/utf8chars.h"

namespace tunevault {
namespace {

constexpr int kFooterLines = 7;
constexpr int kMaxTagChars = 10;

// Steps through the lines of a text. A line ends at CR, CR LF or a lone
// LF; a line end at the very end of the text opens no further line.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()), cr_(Find(p_, '\r')), lf_(Find(p_, '\n')) {}

  bool Next(std::string_view& line) {
    if (p_ == end_) return false;
    // The next CR and the next LF, each found once by memchr.
    if (cr_ < p_) cr_ = Find(p_, '\r');
    if (lf_ < p_) lf_ = Find(p_, '\n');
    const char* stop = std::min(cr_, lf_);
    line = std::string_view(p_, static_cast<size_t>(stop - p_));
    if (stop == end_) {
      p_ = end_;
      return true;
    }
    if (stop == cr_ && stop + 1 == lf_ && lf_ != end_) ++stop;
    p_ = stop + 1;
    return true;
  }

 private:
  const char* Find(const char* from, char c) const {
    const void* hit = memchr(from, c, static_cast<size_t>(end_ - from));
    return hit ? static_cast<const char*>(hit) : end_;
  }

  const char* p_;
  const char* const end_;
  const char* cr_;
  const char* lf_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number on the width line, from the text after its first two
// characters: leading spaces, then an optional sign and decimal digits or
// '$' and hexadecimal digits, nothing after, within the 32-bit range.
bool ParseWidth(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  bool negative = false;
  size_t digits = 0;
  constexpr int64_t kLimit = int64_t{1} << 40;  // beyond any 32-bit value; stops overflow
  if (text[i] == '$') {
    for (++i; i < text.size() && HexValue(text[i]) >= 0; ++i, ++digits) {
      magnitude = std::min(magnitude * 16 + HexValue(text[i]), kLimit);
    }
  } else {
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
  }
  if (digits == 0 || i != text.size()) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

// Where a line's artist window ends: after its first P + 10 characters.
size_t ArtistEnd(std::string_view line, int32_t width) { return SkipChars(line, int64_t{width} + 10); }

// The file's location tag, as its length in bytes, from the first `count`
// lines. Save List pads every song to one width, so its lines all have the
// same length in characters and its tag starts in one column on every line;
// lines of different lengths carry no tag. The tag is then the longest
// text of 0 to 10 characters that ends every line and is preceded on every
// line by two spaces that stand after the artist window: in the compare
// window's form the song follows the artist's padding directly, and that
// padding is no sign of a tag. Taking the longest keeps a tag that holds
// two spaces or ends in spaces whole.
size_t TagBytes(std::string_view contents, size_t count, int32_t width) {
  if (count == 0) return 0;
  LineCursor lines(contents);
  std::string_view first;
  lines.Next(first);
  const int64_t chars = CharCount(first);
  // Where the first line's last t characters begin, for t = 0 to 10, and
  // whether every line read so far ends in them after two spaces.
  size_t starts[kMaxTagChars + 1];
  bool shared[kMaxTagChars + 1];
  int longest = 0;
  starts[0] = first.size();
  while (longest < kMaxTagChars && starts[longest] > 0) {
    starts[longest + 1] = PrevCharStart(first, starts[longest]);
    ++longest;
  }
  std::fill(shared, shared + longest + 1, true);
  std::string_view line = first;
  for (size_t r = 0;;) {
    const size_t artistEnd = ArtistEnd(line, width);
    for (int t = 0; t <= longest; ++t) {
      const std::string_view tag = first.substr(starts[t]);
      const size_t spaces = line.size() - std::min(line.size(), tag.size() + 2);
      shared[t] = shared[t] && line.size() >= tag.size() + 2 && spaces >= artistEnd && line.ends_with(tag) &&
                  line[spaces] == ' ' && line[spaces + 1] == ' ';
    }
    if (++r == count) break;
    lines.Next(line);
    if (CharCount(line) != chars) return 0;
  }
  for (int t = longest; t >= 0; --t) {
    if (shared[t]) return first.size() - starts[t];
  }
  return 0;
}

void CutEntry(std::string_view line, int32_t width, size_t tagBytes, EntryListBuilder& entries) {
  // The artist and its padding, with the padding shortened to one space:
  // the first of its spaces.
  const size_t artistEnd = ArtistEnd(line, width);
  size_t trimmed = artistEnd;
  while (trimmed > 0 && line[trimmed - 1] == ' ') --trimmed;
  const std::string_view artist = line.substr(0, trimmed < artistEnd ? trimmed + 1 : artistEnd);

  // The song: after the first P + 11 characters, up to the tag, without
  // trailing spaces.
  const int64_t songChars = int64_t{width} + 11;
  const size_t songStart = songChars <= 0                ? 0
                           : artistEnd < line.size() ? artistEnd + CharBytesAt(line, artistEnd)
                                                     : line.size();
  size_t songEnd = std::max(songStart, line.size() - std::min(tagBytes, line.size()));
  while (songEnd > songStart && line[songEnd - 1] == ' ') --songEnd;
  entries.Add(artist, line.substr(songStart, songEnd - songStart));
  entries.NoteArtistChars(CharCount(artist));
}

// Reads the whole of a regular file with as few read() calls as its size
// allows: one that fills the buffer and one that finds the end. Anything
// but a regular file is refused before a byte is read: the file is opened
// without waiting (a pipe that no one writes to would block the open for
// ever) and looked at first. The message of a failure, or the empty text.
std::string ReadWholeFile(const std::string& path, ByteBuffer& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A socket, or a device that is not there, cannot be opened at all.
  if (fd < 0) return errno == ENXIO ? "Not a regular file" : IoErrorText(errno);
  struct stat info;
  std::string message;
  if (fstat(fd, &info) != 0) {
    message = IoErrorText(errno);
  } else if (S_ISDIR(info.st_mode)) {
    message = "Is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    message = "Not a regular file";
  }
  if (!message.empty()) {
    close(fd);
    return message;
  }
  try {
    // One byte more than the size, so the read that finds the end needs no
    // larger buffer. Files whose size the system does not know (it says 0)
    // start smaller and grow.
    bytes.Reserve(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 64 * 1024);
    for (;;) {
      // The file grew while it was read.
      if (bytes.size() == bytes.capacity()) bytes.Reserve(bytes.capacity() * 2);
      const ssize_t got = read(fd, bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        message = IoErrorText(errno);
        break;
      }
      bytes.SetSize(bytes.size() + static_cast<size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    message = IoErrorText(ENOMEM);
  }
  close(fd);
  return message;
}

}  // namespace

Status ParseSongList(std::string_view contents, SongList& list) {
  // Ctrl-Z ends the file.
  if (const size_t eof = contents.find('\x1a'); eof != std::string_view::npos) contents = contents.substr(0, eof);

  size_t lineCount = 0;
  std::string_view last;
  {
    LineCursor lines(contents);
    for (std::string_view line; lines.Next(line);) {
      ++lineCount;
      last = line;
    }
  }
  const std::string_view number = last.substr(SkipChars(last, 2));
  int32_t width = 0;
  if (!ParseWidth(number, width)) return Status{"'" + std::string(number) + "' is not a valid integer value"};

  const size_t count = lineCount > kFooterLines ? lineCount - kFooterLines : 0;
  const size_t tagBytes = TagBytes(contents, count, width);
  EntryListBuilder entries;
  try {
    // Each entry's texts are parts of its line.
    entries.Reserve(contents.size(), count);
    LineCursor lines(contents);
    std::string_view line;
    for (size_t r = 0; r < count; ++r) {
      lines.Next(line);
      CutEntry(line, width, tagBytes, entries);
    }
  } catch (const std::bad_alloc&) {
    return Status{IoErrorText(ENOMEM)};
  }

  list.width = width;
  list.entries = entries.Finish();
  return Status{};
}

Status ReadSongList(const std::string& path, SongList& list) {
  ByteBuffer bytes;
  if (std::string message = ReadWholeFile(path, bytes); !message.empty()) return Status{std::move(message)};
  return ParseSongList(bytes.view(), list);
}

}  // namespace tunevault
