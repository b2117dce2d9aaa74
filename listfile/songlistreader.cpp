// The reader of song list files: the whole file is read into memory at once
// and both passes (finding the lines and the width, then cutting the
// entries) run over that copy.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "listfile/ioerror.h"
#include "listfile/songlist.h"
#include "listfile/utf8chars.h"

namespace tunevault {
namespace {

constexpr int kFooterLines = 7;
constexpr int kMaxTagChars = 10;

// The lines of the contents. A line ends at CR, CR LF or a lone LF; a line
// end at the very end of the contents opens no further line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 32 + 8);
  const char* p = text.data();
  const char* const end = p + text.size();
  // The next CR and the next LF at or after p, each found once by memchr.
  auto find = [end](const char* from, char c) {
    const void* hit = memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* cr = find(p, '\r');
  const char* lf = find(p, '\n');
  while (p < end) {
    if (cr < p) cr = find(p, '\r');
    if (lf < p) lf = find(p, '\n');
    const char* stop = std::min(cr, lf);
    lines.emplace_back(p, static_cast<size_t>(stop - p));
    if (stop == end) break;
    if (stop == cr && stop + 1 == lf) ++stop;
    p = stop + 1;
  }
  return lines;
}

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

// Where each line's artist window ends: after its first P + 10 characters.
std::vector<size_t> ArtistEnds(const std::vector<std::string_view>& lines, size_t count, int32_t width) {
  std::vector<size_t> ends(count);
  for (size_t r = 0; r < count; ++r) ends[r] = SkipChars(lines[r], int64_t{width} + 10);
  return ends;
}

// The file's location tag: the same last t characters on every data line,
// for the smallest t from 0 to 10 with two spaces before them on every line.
// Those two spaces must stand after the artist window: in the compare
// window's form the song follows the artist's padding directly, and that
// padding is no sign of a tag. Gives the tag's length in bytes.
size_t TagBytes(const std::vector<std::string_view>& lines, const std::vector<size_t>& artistEnds) {
  if (artistEnds.empty()) return 0;
  const std::string_view first = lines[0];
  size_t start = first.size();  // where the first line's last t characters begin
  for (int t = 0; t <= kMaxTagChars; ++t) {
    if (t > 0) {
      if (start == 0) return 0;
      start = PrevCharStart(first, start);
    }
    const std::string_view tag = first.substr(start);
    bool shared = true;
    for (size_t r = 0; r < artistEnds.size() && shared; ++r) {
      const std::string_view line = lines[r];
      const size_t spaces = line.size() - std::min(line.size(), tag.size() + 2);
      shared = line.size() >= tag.size() + 2 && spaces >= artistEnds[r] && line.ends_with(tag) &&
               line[spaces] == ' ' && line[spaces + 1] == ' ';
    }
    if (shared) return tag.size();
  }
  return 0;
}

void CutEntry(std::string_view line, size_t artistEnd, int32_t width, size_t tagBytes, SongEntry& entry) {
  // The artist and its padding, with the padding shortened to one space.
  size_t trimmed = artistEnd;
  while (trimmed > 0 && line[trimmed - 1] == ' ') --trimmed;
  const bool padded = trimmed < artistEnd;
  entry.artist.reserve(trimmed + padded);
  entry.artist.append(line.data(), trimmed);
  if (padded) entry.artist.push_back(' ');

  // The song: after the first P + 11 characters, up to the tag, without
  // trailing spaces.
  const int64_t songChars = int64_t{width} + 11;
  const size_t songStart = songChars <= 0                ? 0
                           : artistEnd < line.size() ? artistEnd + CharBytesAt(line, artistEnd)
                                                     : line.size();
  size_t songEnd = std::max(songStart, line.size() - std::min(tagBytes, line.size()));
  while (songEnd > songStart && line[songEnd - 1] == ' ') --songEnd;
  entry.song.append(line.data() + songStart, songEnd - songStart);
}

// The bytes of a whole file, in one buffer that is not zero-filled first.
// A list of a million lines is tens of megabytes; such a buffer is mapped
// with large pages where the system offers them, which saves the kernel
// most of the work of handing out fresh memory page by page.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { Release(); }

  char* data() { return data_; }
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_, size}; }
  size_t size = 0;

  // Makes room for `capacity` bytes, keeping the ones read so far.
  void Reserve(size_t capacity) {
    char* larger = nullptr;
    size_t mapped = 0;
    if (capacity >= kLargePage) {
      mapped = (capacity + kLargePage - 1) / kLargePage * kLargePage;
      void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
      (void)madvise(p, mapped, MADV_HUGEPAGE);
#endif
      larger = static_cast<char*>(p);
      capacity = mapped;
    } else {
      larger = new char[capacity];
    }
    if (size > 0) memcpy(larger, data_, size);
    Release();
    data_ = larger;
    capacity_ = capacity;
    mapped_ = mapped;
  }

 private:
  static constexpr size_t kLargePage = size_t{2} << 20;

  void Release() {
    if (mapped_ > 0) {
      munmap(data_, mapped_);
    } else {
      delete[] data_;
    }
    data_ = nullptr;
    mapped_ = 0;
  }

  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t mapped_ = 0;
};

// Reads the whole file with as few read() calls as its size allows: one
// that fills the buffer and one that finds the end. 0 or an errno value.
int ReadWholeFile(const std::string& path, FileBytes& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  size_t capacity = 64 * 1024;
  // One byte more than the size, so the read that finds the end needs no
  // larger buffer.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) capacity = static_cast<size_t>(info.st_size) + 1;
  int error = 0;
  try {
    bytes.Reserve(capacity);
    for (;;) {
      // The file grew while it was read, or is not a regular file.
      if (bytes.size == bytes.capacity()) bytes.Reserve(bytes.capacity() * 2);
      const ssize_t got = read(fd, bytes.data() + bytes.size, bytes.capacity() - bytes.size);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      bytes.size += static_cast<size_t>(got);
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  close(fd);
  return error;
}

}  // namespace

Status ParseSongList(std::string_view contents, SongList& list) {
  // Ctrl-Z ends the file.
  if (const size_t eof = contents.find('\x1a'); eof != std::string_view::npos) contents = contents.substr(0, eof);
  const std::vector<std::string_view> lines = SplitLines(contents);

  const std::string_view last = lines.empty() ? std::string_view() : lines.back();
  const std::string_view number = last.substr(SkipChars(last, 2));
  int32_t width = 0;
  if (!ParseWidth(number, width)) {
    // Appended in place: g++ 12 at -O3 warns (-Wrestrict) on the
    // "'" + std::string(...) form.
    std::string message = "'";
    message.append(number).append("' is not a valid integer value");
    return Status{std::move(message)};
  }

  const size_t count = lines.size() > kFooterLines ? lines.size() - kFooterLines : 0;
  const std::vector<size_t> artistEnds = ArtistEnds(lines, count, width);
  const size_t tagBytes = TagBytes(lines, artistEnds);
  std::vector<SongEntry> entries;
  entries.reserve(count);
  for (size_t r = 0; r < count; ++r) CutEntry(lines[r], artistEnds[r], width, tagBytes, entries.emplace_back());

  list.width = width;
  list.entries = std::move(entries);
  return Status{};
}

int PutEntries(std::vector<SongEntry>& entries, SongTable& table) {
  const int n = static_cast<int>(entries.size());
  table.Reserve(n + 2);
  for (int row = 1; row <= n; ++row) {
    SongEntry& entry = entries[static_cast<size_t>(row - 1)];
    table.SetCellText(0, row, std::move(entry.artist));
    table.SetCellText(1, row, std::move(entry.song));
  }
  table.SetRowCount(n + 2);
  return n;
}

Status ReadSongList(const std::string& path, SongList& list) {
  FileBytes bytes;
  if (const int error = ReadWholeFile(path, bytes); error != 0) return Status{IoErrorText(error)};
  return ParseSongList(bytes.view(), list);
}

}  // namespace tunevault
