// The two writers of song list files. A list is measured first (the
// longest texts, and how many bytes each block of rows takes), then made in
// chunks of rows on several threads at once, each line straight into its
// chunk's buffer, and handed in order to the atomic file, a descriptor or a
// string.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/atomicfile.h"
#include "base/chunkedtext.h"
#include "base/parallelparts.h"
#include "base/ioerror.h"
#include "listfile/longline.h"
#include "listfile/songlist.h"
#include "base/utf8chars.h"
#include "table/songrows.h"

namespace tunevault {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int64_t kArtistGap = 10;  // spaces at least after the longest artist
constexpr int64_t kSongGap = 2;     // spaces at least after the longest song
constexpr size_t kBannerInner = 27;  // characters between the "**" markers

// Rows are measured in blocks and made in chunks of whole blocks, a chunk
// being up to a megabyte or two of a usual list (few enough for the threads
// to meet seldom); a list of very long lines is made in chunks of fewer
// rows, down to one.
constexpr size_t kBlockRows = 256;
constexpr size_t kChunkRows = 64 * kBlockRows;
constexpr int64_t kChunkBytes = int64_t{2} << 20;

bool BreaksLines(char c) { return c == '\n' || c == '\r' || c == '\x1a'; }

// Whether eight bytes hold none below 0x20, the range of every byte that
// breaks lines.
bool NoControlBytes(const char* p) {
  uint64_t block;
  memcpy(&block, p, 8);
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return ((block - 0x20 * kOnes) & ~block & 0x80 * kOnes) == 0;
}

// A cell text as written: bytes that would end a line or the file early are
// written as '?', one character for one, so the widths stay the same.
char* PutCell(char* at, std::string_view text) {
  if (!text.empty()) memcpy(at, text.data(), text.size());
  size_t i = 0;
  while (text.size() - i >= 8 && NoControlBytes(text.data() + i)) i += 8;
  for (; i < text.size(); ++i) {
    if (BreaksLines(text[i])) at[i] = '?';
  }
  return at + text.size();
}

// CharCount, with the usual all-ASCII text counted in a few word reads: the
// last of them, and those of a text shorter than a word, overlap the ones
// before rather than read past the text.
int64_t Chars(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  const auto word = [](const char* at) {
    uint64_t block;
    memcpy(&block, at, 8);
    return block;
  };
  const auto half = [](const char* at) {
    uint32_t block;
    memcpy(&block, at, 4);
    return uint64_t{block};
  };
  uint64_t bytes = 0;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) bytes |= word(p + i);
    bytes |= word(p + n - 8);
  } else if (n >= 4) {
    bytes = half(p) | half(p + n - 4);
  } else {
    for (size_t i = 0; i < n; ++i) bytes |= static_cast<unsigned char>(p[i]);
  }
  return (bytes & 0x8080808080808080ull) == 0 ? static_cast<int64_t>(n) : CharCount(text);
}

char* PutSpaces(char* at, int64_t count) {
  memset(at, ' ', static_cast<size_t>(count));
  return at + count;
}

std::string HostLine() {
  const std::string host = TUNEVAULT_UPDATE_HOST;
  const size_t chars = static_cast<size_t>(CharCount(host));
  const size_t pad = chars < kBannerInner ? kBannerInner - chars : 0;
  const size_t left = pad / 2;  // the odd space goes to the right
  return "**" + std::string(left, ' ') + host + std::string(pad - left, ' ') + "**";
}

std::string Footer(int64_t width) {
  static const std::string banner = std::string("\r\n\r\n") + "** List created by Tunevault **\r\n" +
                                    "**      Get updates at       **\r\n" + HostLine() + "\r\n" +
                                    "** Do not remove this info ! **\r\n" + "**";
  std::string footer = banner;
  footer.append(std::to_string(width)).append(kLineEnd);
  return footer;
}

// The entries to write, numbered from 0: rows 1..N of a table, the rows of
// SongRows, or a list's entries. Range(begin, end, fn) calls
// fn(artist, song) for those entries in order and may run on several
// threads at once.
struct TableSource {
  const SongTable& table;
  size_t count;
  size_t size() const { return count; }
  template <class Fn>
  void Range(size_t begin, size_t end, const Fn& fn) const {
    for (size_t row = begin; row < end; ++row)
      fn(table.CellText(0, static_cast<int>(row + 1)), table.CellText(1, static_cast<int>(row + 1)));
  }
};

struct RowsSource {
  const SongRows& rows;
  size_t count;
  size_t size() const { return count; }
  template <class Fn>
  void Range(size_t begin, size_t end, const Fn& fn) const {
    for (size_t row = begin; row < end; ++row) fn(rows.Artist(row), rows.Song(row));
  }
};

// A list's entries are read in order only; where every block begins is
// noted once, so that any range starts from the nearest note.
class EntrySource {
 public:
  explicit EntrySource(const EntryList& entries) : count_(entries.size()) {
    size_t position = 0;
    for (auto it = entries.begin(); position < count_; ++it, ++position) {
      if (position % kBlockRows == 0) marks_.push_back(it);
    }
  }
  size_t size() const { return count_; }
  template <class Fn>
  void Range(size_t begin, size_t end, const Fn& fn) const {
    if (begin >= end) return;
    auto it = marks_[begin / kBlockRows];
    for (size_t skip = begin % kBlockRows; skip > 0; --skip) ++it;
    for (size_t position = begin;;) {
      const EntryView entry = *it;
      fn(entry.artist, entry.song);
      if (++position == end) break;
      ++it;
    }
  }

 private:
  size_t count_;
  std::vector<EntryList::const_iterator> marks_;
};

// What one block of rows needs: its longest texts in characters and the
// bytes its texts have beyond their characters.
struct BlockMeasure {
  int64_t artistChars = 0, songChars = 0;  // the longest
  int64_t artistExtra = 0, songExtra = 0;  // bytes beyond characters, summed
  int64_t songBytes = 0;                   // summed
  // The longest texts of the rows whose artist and song both fit the
  // columns (kLongText), how many rows those are; the longest artist that
  // fits, and how many rows have an artist too long for them.
  int64_t fittingArtistChars = 0, fittingSongChars = 0, fittingRows = 0;
  int64_t shortArtistChars = 0, longArtists = 0;
};

struct Measures {
  std::vector<BlockMeasure> blocks;
  int64_t artistChars = 0, songChars = 0;  // the longest of all
  int64_t fittingArtistChars = 0, fittingSongChars = 0, fittingRows = 0;
  int64_t shortArtistChars = 0, longArtists = 0;
  // Whether a text is too long for the columns: some lines are long lines.
  bool AnyLong(size_t rows) const { return static_cast<size_t>(fittingRows) < rows; }
};

template <class Source>
Measures Measure(const Source& source, int threads) {
  Measures m;
  m.blocks.resize((source.size() + kBlockRows - 1) / kBlockRows);
  RunParts(threads, [&](int part) {
    const auto [first, last] = PartRange(m.blocks.size(), threads, part);
    for (size_t b = first; b < last; ++b) {
      BlockMeasure& block = m.blocks[b];
      source.Range(b * kBlockRows, std::min(source.size(), (b + 1) * kBlockRows),
                   [&block](std::string_view artist, std::string_view song) {
                     const int64_t a = Chars(artist), s = Chars(song);
                     block.artistChars = std::max(block.artistChars, a);
                     block.songChars = std::max(block.songChars, s);
                     block.artistExtra += static_cast<int64_t>(artist.size()) - a;
                     block.songExtra += static_cast<int64_t>(song.size()) - s;
                     block.songBytes += static_cast<int64_t>(song.size());
                     if (a <= kLongText && s <= kLongText) {
                       block.fittingArtistChars = std::max(block.fittingArtistChars, a);
                       block.fittingSongChars = std::max(block.fittingSongChars, s);
                       ++block.fittingRows;
                     }
                     if (a <= kLongText) block.shortArtistChars = std::max(block.shortArtistChars, a);
                     block.longArtists += a > kLongText;
                   });
    }
  });
  for (const BlockMeasure& block : m.blocks) {
    m.artistChars = std::max(m.artistChars, block.artistChars);
    m.songChars = std::max(m.songChars, block.songChars);
    m.fittingArtistChars = std::max(m.fittingArtistChars, block.fittingArtistChars);
    m.fittingSongChars = std::max(m.fittingSongChars, block.fittingSongChars);
    m.fittingRows += block.fittingRows;
    m.shortArtistChars = std::max(m.shortArtistChars, block.shortArtistChars);
    m.longArtists += block.longArtists;
  }
  return m;
}

// How every data line is laid out: the artist padded to `artistWidth` + 10;
// with `songPadded`, the song padded to `songWidth` + 2 and the tag after
// it (the Save List form), else nothing after the song (the compare form).
struct LineLayout {
  int64_t artistWidth = 0;
  bool songPadded = false;
  int64_t songWidth = 0;
  std::string_view tag;
  int64_t footerWidth = 0;
  // Rows whose texts do not fit the widths are long lines
  // (listfile/longline.h).
  bool longLines = false;
  bool IsLong(int64_t artistChars, int64_t songChars) const {
    return longLines && (artistChars > artistWidth || (songPadded && songChars > songWidth));
  }
};

// Calls fn(artist, song) for the rows that are long lines with `layout`'s
// widths, while it returns true; false when it stopped.
template <class Source, class Fn>
bool ForLongRows(const Source& source, const Measures& measures, const LineLayout& layout, const Fn& fn) {
  bool going = true;
  for (size_t b = 0; b < measures.blocks.size() && going; ++b) {
    const BlockMeasure& block = measures.blocks[b];
    const int64_t rows = static_cast<int64_t>(std::min(source.size() - b * kBlockRows, kBlockRows));
    if (block.fittingRows == rows && block.longArtists == 0) continue;
    source.Range(b * kBlockRows, b * kBlockRows + static_cast<size_t>(rows),
                 [&](std::string_view artist, std::string_view song) {
                   if (going && layout.IsLong(Chars(artist), Chars(song))) going = fn(artist, song);
                 });
  }
  return going;
}

// Makes `layout` (whose artist width is that of the rows that fit) the one
// for long lines: its artist column as it is, or else widened by `widen` so
// that the songs of long lines can begin inside the first P + 10
// characters, whichever first gives every long line a gap that makes it
// one. False when neither does, or the widening would go past a long text.
template <class Source, class Widen>
bool FitLongLines(const Source& source, const Measures& measures, LineLayout& layout, const Widen& widen) {
  const auto allFit = [&](const LineLayout& l) {
    return ForLongRows(source, measures, l, [&l](std::string_view artist, std::string_view song) {
      return LongLineGapFor(artist, song, l.tag, l.footerWidth) > 0;
    });
  };
  if (allFit(layout)) return true;
  int64_t room = 0;
  ForLongRows(source, measures, layout, [&room](std::string_view artist, std::string_view song) {
    const size_t leading = std::min(song.find_first_not_of(' '), song.size());
    room = std::max(room, LongLineRuns(artist, song) + static_cast<int64_t>(leading) + 2);
    return true;
  });
  if (room > kLongText) return false;
  LineLayout widened = layout;
  widen(widened, room);
  if (!allFit(widened)) return false;
  layout = widened;
  return true;
}

// A list's text as chunks: the data lines in chunks of rows, then the
// footer as the last chunk.
template <class Source>
class ListChunks {
 public:
  ListChunks(const Source& source, const Measures& measures, const LineLayout& layout)
      : source_(source), measures_(measures), layout_(layout), footer_(Footer(layout.footerWidth)) {
    // The fewest bytes a line can take: a chunk of long lines holds fewer.
    const int64_t line = layout.artistWidth + kArtistGap + static_cast<int64_t>(kLineEnd.size()) +
                         (layout.songPadded ? layout.songWidth + kSongGap + static_cast<int64_t>(layout.tag.size())
                                            : measures.songChars);
    chunkRows_ = static_cast<size_t>(std::clamp<int64_t>(kChunkBytes / std::max<int64_t>(line, 1), 1, kChunkRows));
    // Whole blocks where there is room for one, so that every chunk's size
    // is known from the blocks' measures.
    if (chunkRows_ >= kBlockRows) chunkRows_ -= chunkRows_ % kBlockRows;
    rowChunks_ = (source.size() + chunkRows_ - 1) / chunkRows_;
  }

  size_t count() const { return rowChunks_ + 1; }
  size_t rows() const { return source_.size(); }

  // Every chunk's size, when chunks are of whole blocks; empty otherwise.
  std::vector<size_t> Sizes() const {
    if (chunkRows_ % kBlockRows != 0 || layout_.longLines) return {};
    std::vector<size_t> sizes(count(), 0);
    const int64_t perRow = layout_.artistWidth + kArtistGap + static_cast<int64_t>(kLineEnd.size()) +
                           (layout_.songPadded ? layout_.songWidth + kSongGap + static_cast<int64_t>(layout_.tag.size())
                                               : 0);
    for (size_t b = 0; b < measures_.blocks.size(); ++b) {
      const BlockMeasure& m = measures_.blocks[b];
      const int64_t rowsHere = static_cast<int64_t>(std::min(source_.size() - b * kBlockRows, kBlockRows));
      sizes[b * kBlockRows / chunkRows_] += static_cast<size_t>(
          rowsHere * perRow + m.artistExtra + (layout_.songPadded ? m.songExtra : m.songBytes));
    }
    sizes.back() = footer_.size();
    return sizes;
  }

  void Format(size_t chunk, ByteBuffer& out) const {
    if (chunk == rowChunks_) {
      memcpy(out.Grow(footer_.size()), footer_.data(), footer_.size());
      return;
    }
    const LineLayout& l = layout_;
    source_.Range(chunk * chunkRows_, std::min(source_.size(), (chunk + 1) * chunkRows_),
                  [&](std::string_view artist, std::string_view song) {
                    const int64_t artistChars = Chars(artist), songChars = Chars(song);
                    if (l.IsLong(artistChars, songChars)) {
                      // Artist, gap, song, the tail's spaces and the tag.
                      const int64_t gap = LongLineGapFor(artist, song, l.tag, l.footerWidth);
                      char* at = out.Grow(artist.size() + static_cast<size_t>(gap) + song.size() +
                                          static_cast<size_t>(kLongLineTail) + l.tag.size() + kLineEnd.size());
                      at = PutSpaces(PutCell(at, artist), gap);
                      at = PutCell(PutSpaces(PutCell(at, song), kLongLineTail), l.tag);
                      memcpy(at, kLineEnd.data(), kLineEnd.size());
                      return;
                    }
                    const int64_t artistPad = l.artistWidth - artistChars + kArtistGap;
                    const int64_t songPad = l.songPadded ? l.songWidth - songChars + kSongGap : 0;
                    const size_t bytes = artist.size() + static_cast<size_t>(artistPad) + song.size() +
                                         static_cast<size_t>(songPad) + (l.songPadded ? l.tag.size() : 0) +
                                         kLineEnd.size();
                    char* at = out.Grow(bytes);
                    at = PutSpaces(PutCell(at, artist), artistPad);
                    at = PutCell(at, song);
                    if (l.songPadded) at = PutCell(PutSpaces(at, songPad), l.tag);
                    memcpy(at, kLineEnd.data(), kLineEnd.size());
                  });
  }

 private:
  const Source& source_;
  const Measures& measures_;
  const LineLayout& layout_;
  std::string footer_;
  size_t chunkRows_ = kChunkRows;
  size_t rowChunks_ = 0;
};

// The Save List form of the source: W, the longest artist, returned in
// `width`; `emit(chunks)` writes them.
//
// An artist or song too long for the columns (listfile/longline.h) is
// written on a long line, and the columns are those of the other rows; as
// long as those rows are there to show the tag, and every long line has a
// gap that makes it one. Otherwise every row is laid out in the columns.
template <class Source, class Emit>
auto SongListForm(const Source& source, std::string_view tag, int& width, const Emit& emit) {
  const int threads = PartsFor(source.size());
  const Measures measures = Measure(source, threads);
  LineLayout layout;
  layout.artistWidth = measures.artistChars;
  layout.songPadded = true;
  layout.songWidth = measures.songChars;
  layout.tag = tag;
  if (measures.AnyLong(source.size()) && (tag.empty() || measures.fittingRows > 0)) {
    LineLayout fitting = layout;
    fitting.artistWidth = measures.fittingArtistChars;
    fitting.songWidth = measures.fittingSongChars;
    fitting.footerWidth = fitting.artistWidth;
    fitting.longLines = true;
    if (FitLongLines(source, measures, fitting, [](LineLayout& l, int64_t room) {
          l.artistWidth += room;
          l.footerWidth = l.artistWidth;
        }))
      layout = fitting;
  }
  layout.footerWidth = layout.artistWidth;
  width = static_cast<int>(std::min<int64_t>(layout.artistWidth, INT_MAX));
  return emit(ListChunks<Source>(source, measures, layout), threads);
}

// How far past the longest artist a table's padding may reach.
constexpr int64_t kMaxExtraPad = 255;

// The compare window's form of the source, padded to `pad(longest)`, which
// is at least the longest artist. The width line carries the padding minus
// one, and the reader takes the artist from the first (width line + 10)
// characters: padding to at least the longest artist keeps every artist
// whole inside that window, followed by at least nine of its padding spaces.
//
// An artist too long for the columns (listfile/longline.h) is written on a
// long line and padded to by none of the others, as long as every long line
// has a gap that makes it one.
template <class Source, class Pad, class Emit>
auto CompareForm(const Source& source, const Pad& pad, const Emit& emit) {
  const int threads = PartsFor(source.size());
  const Measures measures = Measure(source, threads);
  // The width line must stay readable as a 32-bit number.
  const auto widthLine = [](int64_t artistWidth) { return std::max<int64_t>(artistWidth - 1, INT32_MIN); };
  LineLayout layout;
  layout.artistWidth = pad(measures.artistChars);
  if (measures.longArtists > 0) {
    LineLayout fitting;
    fitting.artistWidth = pad(measures.shortArtistChars);
    fitting.footerWidth = widthLine(fitting.artistWidth);
    fitting.longLines = true;
    if (FitLongLines(source, measures, fitting, [&widthLine](LineLayout& l, int64_t room) {
          l.artistWidth += room;
          l.footerWidth = widthLine(l.artistWidth);
        }))
      layout = fitting;
  }
  layout.footerWidth = widthLine(layout.artistWidth);
  return emit(ListChunks<Source>(source, measures, layout), threads);
}

// A held width far past every artist can only come from a damaged width
// line (lists made from file names stay within 255 characters of it);
// padding to it would write gigabytes of spaces. Keep the held width only
// while it is within that reach of the longest artist.
auto TablePad(int32_t width) {
  return [width](int64_t longest) { return std::max(longest, std::min<int64_t>(width, longest + kMaxExtraPad)); };
}

// The held width is kept while it lies within 10 characters of the longest
// artist of the list the entries were read from: no list written by either
// writer has a wider one, and a damaged width line cannot make the save pad
// further.
auto EntriesPad(const EntryList& entries, int32_t width) {
  const int64_t reach = entries.LongestArtist() + kArtistGap;
  return [width, reach](int64_t longest) { return std::max(longest, std::min<int64_t>(width, reach)); };
}

// Emitters: the chunks into an open atomic file, to a descriptor, or into
// a string.
struct ToFile {
  AtomicFile& file;
  template <class Chunks>
  int operator()(const Chunks& chunks, int threads) const {
    return WriteChunks(
        chunks.count(), threads, [&chunks](size_t c, ByteBuffer& out) { chunks.Format(c, out); },
        [this](std::string_view bytes) { return file.Append(bytes); });
  }
};

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

struct ToDescriptor {
  int fd;
  template <class Chunks>
  int operator()(const Chunks& chunks, int threads) const {
    return WriteChunks(
        chunks.count(), threads, [&chunks](size_t c, ByteBuffer& out) { chunks.Format(c, out); },
        [this](std::string_view bytes) { return WriteAll(fd, bytes); });
  }
};

// The whole text in one buffer: made in place when every chunk's size is
// known, else chunk after chunk.
struct ToBuffer {
  template <class Chunks>
  ByteBuffer operator()(const Chunks& chunks, int threads) const {
    const auto format = [&chunks](size_t c, ByteBuffer& out) { chunks.Format(c, out); };
    const std::vector<size_t> sizes = chunks.Sizes();
    if (!sizes.empty()) return ChunksInPlace(sizes, threads, format);
    ByteBuffer text;
    const int error = WriteChunks(chunks.count(), threads, format, [&text](std::string_view bytes) {
      text.Append(bytes);
      return 0;
    });
    if (error == ENOMEM) throw std::bad_alloc();
    return text;
  }
};

struct ToString {
  template <class Chunks>
  std::string operator()(const Chunks& chunks, int threads) const {
    const ByteBuffer bytes = ToBuffer{}(chunks, threads);
    return std::string(bytes.view());
  }
};

// Rows beyond what a table can number are not written.
size_t RowCount(const SongRows& rows) { return std::min<size_t>(rows.size(), INT_MAX); }

size_t EntryCount(int entryCount) { return entryCount > 0 ? static_cast<size_t>(entryCount) : 0; }

// Writes a list into a new atomic file at `path` and puts it in place.
template <class Form>
Status WriteListFile(const std::string& path, const Form& form) {
  AtomicFile file(path);
  if (const int error = file.Open(); error != 0) return Status{IoErrorText(error), error};
  int error = form(ToFile{file});
  if (error == 0) error = file.Commit();
  if (error != 0) return Status{IoErrorText(error), error};
  return Status{};
}

}  // namespace

Status WriteSongList(const std::string& path, const SongTable& table, int entryCount, std::string_view tag,
                     int& width) {
  int written = 0;
  const Status status = WriteListFile(path, [&](const ToFile& emit) {
    return SongListForm(TableSource{table, EntryCount(entryCount)}, tag, written, emit);
  });
  if (status.ok()) width = written;
  return status;
}

Status WriteSongList(const std::string& path, const SongRows& rows, std::string_view tag, int& width) {
  int written = 0;
  const Status status = WriteListFile(
      path, [&](const ToFile& emit) { return SongListForm(RowsSource{rows, RowCount(rows)}, tag, written, emit); });
  if (status.ok()) width = written;
  return status;
}

Status StreamSongList(int fd, const SongRows& rows, std::string_view tag, int& width) {
  int written = 0;
  if (const int error = SongListForm(RowsSource{rows, RowCount(rows)}, tag, written, ToDescriptor{fd}); error != 0)
    return Status{IoErrorText(error), error};
  width = written;
  return Status{};
}

Status WriteCompareList(const std::string& path, const SongTable& table, int entryCount, int32_t width) {
  return WriteListFile(path, [&](const ToFile& emit) {
    return CompareForm(TableSource{table, EntryCount(entryCount)}, TablePad(width), emit);
  });
}

Status WriteCompareList(const std::string& path, const EntryList& entries, int32_t width) {
  return WriteListFile(path, [&](const ToFile& emit) { return AppendCompareList(emit.file, entries, width); });
}

int AppendCompareList(AtomicFile& file, const EntryList& entries, int32_t width) {
  return CompareForm(EntrySource(entries), EntriesPad(entries, width), ToFile{file});
}

std::string SongListText(const SongTable& table, int entryCount, std::string_view tag, int& width) {
  return SongListForm(TableSource{table, EntryCount(entryCount)}, tag, width, ToString{});
}

std::string SongListText(const SongRows& rows, std::string_view tag, int& width) {
  return SongListForm(RowsSource{rows, RowCount(rows)}, tag, width, ToString{});
}

ByteBuffer SongListBytes(const SongTable& table, int entryCount, std::string_view tag, int& width) {
  return SongListForm(TableSource{table, EntryCount(entryCount)}, tag, width, ToBuffer{});
}

std::string CompareListText(const SongTable& table, int entryCount, int32_t width) {
  return CompareForm(TableSource{table, EntryCount(entryCount)}, TablePad(width), ToString{});
}

std::string CompareListText(const EntryList& entries, int32_t width) {
  return CompareForm(EntrySource(entries), EntriesPad(entries, width), ToString{});
}

}  // namespace tunevault
