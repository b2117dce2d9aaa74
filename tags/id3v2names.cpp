#include "tags/id3v2names.h"

#include <taglib/id3v2extendedheader.h>
#include <taglib/id3v2footer.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2synchdata.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tunevault::tagread {

namespace {

// The first bytes of a tag looked at before any more is read.
constexpr long kFirstBytes = 4096;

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
  // With `extras`, the album (TALB) and track (TRCK) frames are made too.
  static const NamesFrameFactory& Instance(bool extras) {
    static const NamesFrameFactory names(false), withExtras(true);
    return extras ? withExtras : names;
  }

  // TagLib declares its frame header class for frames and their factory
  // only; the factory hook's own parameter type names it here.
  using FrameHeader = std::remove_pointer_t<ParameterOf<decltype(&NamesFrameFactory::updateFrame)>::Type>;

 protected:
  bool updateFrame(FrameHeader* header) const override {
    if (!FrameFactory::updateFrame(header)) return false;  // dropped by TagLib itself
    const TagLib::ByteVector& id = header->frameID();
    return id == "TPE1" || id == "TIT2" || (extras_ && (id == "TALB" || id == "TRCK"));
  }

 private:
  explicit NamesFrameFactory(bool extras) : extras_(extras) {}
  const bool extras_;
};

using FrameHeader = NamesFrameFactory::FrameHeader;

// How many bytes the zlib stream at the start of `input` inflates to,
// counting no further than `limit` + 1 (inflated into a small buffer that is
// used again and again, so nothing of that size is ever held). A damaged
// stream counts what it gave before the damage.
size_t InflatedSize(const TagLib::ByteVector& input, size_t limit) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return limit + 1;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = input.size();
  unsigned char out[16384];
  size_t total = 0;
  while (total <= limit) {
    stream.next_out = out;
    stream.avail_out = sizeof out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    total += sizeof out - stream.avail_out;
    if (result != Z_OK) break;  // the end of the stream, or damage
    if (stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  inflateEnd(&stream);
  return total;
}

// Whether the text frame at the start of `frame` (the tag's bytes from there
// on, as TagLib's factory is given them) is too large to be read: larger
// than kMaxTextBytes as declared or, compressed, as inflated. TagLib inflates
// a compressed frame from where its data begins, after the frame's own
// resynchronisation in ID3v2.4 tags, to the end of the zlib stream.
bool TooLarge(const TagLib::ByteVector& frame, const TagLib::ID3v2::Header& tagHeader) {
  const unsigned int version = tagHeader.majorVersion();
  const FrameHeader header(frame, version);
  if (header.frameSize() > kMaxTextBytes) return true;
  if (!header.compression() || header.encryption()) return false;
  const unsigned int headerBytes = FrameHeader::size(version);
  if (TagLib::ID3v2::SynchData::toUInt(frame.mid(headerBytes, 4)) > kMaxTextBytes) return true;
  TagLib::ByteVector data = frame.mid(headerBytes, header.frameSize());
  if (version > 3 && (tagHeader.unsynchronisation() || header.unsynchronisation()))
    data = TagLib::ID3v2::SynchData::decode(data).mid(4);
  else
    data = frame.mid(headerBytes + 4);
  return InflatedSize(data, kMaxTextBytes) > kMaxTextBytes;
}

// The first artist and title frames of an ID3v2 tag, found as TagLib's tag
// reader finds them (see the header).
//
// TagLib's reader stops at padding (a zero byte where a frame would begin),
// at a frame whose name is not of capital letters and digits or whose size
// is 0 or runs past the end of the tag. Every name that TagLib turns into
// TPE1 or TIT2 begins with T, in every version, so only such frames go to
// the factory, which checks their headers itself; the headers of the others
// are read with TagLib's frame header class and checked as the factory
// checks them.
class Id3v2Frames {
 public:
  enum class Walk { kDone, kNeedMore };

  // `end` is where the frames end, counted as TagLib's reader counts it.
  // With `extras`, the first album and track frames are kept too, from
  // the bytes read for the names.
  Id3v2Frames(const TagLib::ID3v2::Header& header, unsigned int end, bool extras)
      : header_(header), end_(end), extras_(extras) {}

  // `data` holds the tag's bytes after its header, all that are walked
  // (`whole`) or the first ones; the frames begin at `start`. Walks frame
  // after frame, each as TakeWhole or Check says, until one of them ends
  // the walk or the names (and the extras) are found.
  Walk Read(const TagLib::ByteVector& data, bool whole, unsigned int start = 0) {
    const unsigned int frameHeaderBytes = TagLib::ID3v2::Frame::headerSize(header_.majorVersion());
    artist_.reset();
    title_.reset();
    album_.reset();
    track_.reset();
    // As TagLib's reader counts: in unsigned numbers.
    for (unsigned int at = start; at < end_ - frameHeaderBytes;) {
      if (at >= data.size()) return NeedMore(whole);
      if (data.at(at) == 0) return Walk::kDone;  // padding
      // The artist and title, and in the whole tag the album and track,
      // are taken without the factory where their frames are plain.
      const std::string_view bytes(data.data() + at, data.size() - at);
      unsigned int plain = TakePlainName(bytes);
      if (plain == 0 && whole) plain = TakeExtra(bytes);
      if (plain != 0) {
        if (Satisfied()) return Walk::kDone;
        at += plain + frameHeaderBytes;
        continue;
      }
      const TagLib::ByteVector rest = data.mid(at);
      unsigned int size = 0;
      const std::optional<Walk> end = whole && data.at(at) == 'T' && !TooLarge(rest, header_)
                                          ? TakeWhole(rest, size)
                                          : Check(rest, whole, size);
      if (end) return *end;
      at += size + frameHeaderBytes;
    }
    return Walk::kDone;
  }

  bool Names(std::string& artist, std::string& title) const {
    if (!artist_ || !title_) return false;
    if (artist_.made && title_.made) return TakeNames(artist_.made->toString(), title_.made->toString(), artist, title);
    std::string artistText, titleText;
    if (!artist_.Text(artistText) || !title_.Text(titleText)) return false;
    artist = std::move(artistText);
    title = std::move(titleText);
    return true;
  }

  void KeepExtras(TagFile& file) const {
    if (album_) KeepAlbum(file, std::string_view(*album_));
    if (track_) KeepTrack(file, std::string_view(*track_));
  }

 private:
  // How the walk ends where the bytes read run out: done when they are the
  // whole tag or once the names are found (the walk goes on for the extras
  // only through what was read), else asking for more.
  Walk NeedMore(bool whole) const { return whole || (artist_ && title_) ? Walk::kDone : Walk::kNeedMore; }

  // A text frame of the whole tag, handed to the factory just as TagLib's
  // reader hands it over: the factory checks its header and makes nothing
  // where the reader stops. Sets `size` to the frame's size, or gives how
  // the walk ends.
  std::optional<Walk> TakeWhole(const TagLib::ByteVector& rest, unsigned int& size) {
    size = Take(rest);
    if (size == 0 || Satisfied()) return Walk::kDone;
    return std::nullopt;
  }

  // Any other frame: its header read with TagLib's frame header class and
  // checked as the factory checks it, and then, when it is a text frame of
  // the first bytes, handed to the factory. Sets `size` to the frame's size,
  // or gives how the walk ends.
  std::optional<Walk> Check(const TagLib::ByteVector& rest, bool whole, unsigned int& size) {
    const unsigned int version = header_.majorVersion();
    const unsigned int frameHeaderBytes = TagLib::ID3v2::Frame::headerSize(version);
    const FrameHeader frameHeader(rest, version);
    size = frameHeader.frameSize();
    // The frame must lie in what was read, and so must the places where
    // the header class looks for the next frame to check an ID3v2.4 size
    // (some taggers wrote plain numbers there). A compressed frame is
    // inflated from where its data begins up to the end of what TagLib is
    // given, so it is read from the whole tag.
    if (!whole && (rest.size() < frameHeaderBytes || size > rest.size() - frameHeaderBytes ||
                   (version >= 4 && size > 127 && !PeeksInside(rest)) || frameHeader.compression()))
      return NeedMore(whole);
    const TagLib::ByteVector id = frameHeader.frameID();
    if (id.size() != (version < 3 ? 3u : 4u) || size <= (frameHeader.dataLengthIndicator() ? 4u : 0u) ||
        size > rest.size())
      return Walk::kDone;
    // A version 2.2 name in a version 2.3 tag, as iTunes wrote them.
    const TagLib::ByteVector name = version == 3 && id.at(3) == '\0' ? id.mid(0, 3) : id;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
      return Walk::kDone;
    if (name.at(0) == 'T' && !whole && TakeExtra(std::string_view(rest.data(), rest.size())) == 0 &&
        Take(rest) == 0)
      return Walk::kDone;
    if (Satisfied()) return Walk::kDone;
    return std::nullopt;
  }

  // The frame at the start of `frame`, made by the factory, kept when it is
  // the first artist or title frame: its size (as its header gives it, not
  // counting the header), or 0 when TagLib makes nothing of it.
  unsigned int Take(const TagLib::ByteVector& frame) {
    std::unique_ptr<TagLib::ID3v2::Frame> made(NamesFrameFactory::Instance(extras_).createFrame(frame, &header_));
    if (!made) return 0;
    const unsigned int size = made->size();
    const TagLib::ByteVector id = made->frameID();
    if (id == "TPE1" && !artist_) artist_.made = std::move(made);
    else if (id == "TIT2" && !title_) title_.made = std::move(made);
    else if (id == "TALB" && !album_) album_ = made->toString().to8Bit(true);
    else if (id == "TRCK" && !track_) track_ = made->toString().to8Bit(true);
    return size;
  }

  // The size of the frame at the start of `frame` when its header is plain:
  // in a version 2.3 or 2.4 tag, a size TagLib reads the same either way
  // and that lies in `frame`, and no compression, encryption, grouping,
  // unsynchronisation or data length; else 0.
  unsigned int PlainSize(std::string_view frame) const {
    const unsigned int version = header_.majorVersion();
    if (version < 3 || version > 4 || frame.size() < 10) return 0;
    const unsigned int size = BigEndian32(frame, 4);
    if (version == 4 && (size > 127 || header_.unsynchronisation())) return 0;
    const auto flags = static_cast<unsigned char>(frame[9]);
    if ((version == 3 ? flags & 0xE0 : flags & 0x4F) != 0) return 0;
    if (size == 0 || size > frame.size() - 10) return 0;
    return size;
  }

  // With the extras, an album or track frame at the start of `frame` whose
  // header is plain (PlainSize), whose text is taken here without the
  // factory making a frame of it: its size, or 0 when it is no such frame.
  unsigned int TakeExtra(std::string_view frame) {
    if (!extras_ || frame.size() < 10) return 0;
    const std::string_view id = frame.substr(0, 4);
    if (id != "TALB" && id != "TRCK") return 0;
    const unsigned int size = PlainSize(frame);
    if (size == 0) return 0;
    std::optional<std::string>& kept = id == "TALB" ? album_ : track_;
    if (!kept) kept = FirstText(frame.substr(10, size));
    return size;
  }

  // An artist or title frame at the start of `frame` whose header is plain
  // (PlainSize), of no more than kMaxTextBytes, whose text is Latin-1 or
  // UTF-8 of ASCII characters only, as nearly every tag's names are: its
  // text is taken here as TagLib's frame would give it (its texts, split at
  // zero bytes, those not empty joined by a space), and the frame is not
  // made. Its size, or 0 when it is no such frame.
  unsigned int TakePlainName(std::string_view frame) {
    if (frame.size() < 10) return 0;
    const std::string_view id = frame.substr(0, 4);
    if (id != "TPE1" && id != "TIT2") return 0;
    const unsigned int size = PlainSize(frame);
    if (size == 0 || size > kMaxTextBytes) return 0;
    const std::string_view data = frame.substr(10, size);
    const auto encoding = static_cast<unsigned char>(data[0]);
    if (encoding != 0 && encoding != 3) return 0;
    std::string_view texts = data.substr(1);
    if (!std::all_of(texts.begin(), texts.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      return 0;
    NameFrame& kept = id == "TPE1" ? artist_ : title_;
    if (kept) return size;
    std::string text;
    while (!texts.empty()) {
      const size_t end = std::min(texts.find('\0'), texts.size());
      if (end != 0) {
        if (!text.empty()) text.push_back(' ');
        text.append(texts.substr(0, end));
      }
      texts.remove_prefix(std::min(end + 1, texts.size()));
    }
    kept.ascii = std::move(text);
    return size;
  }

  // The first text of a text frame's data (its encoding, then its texts
  // ended by a zero), as UTF-8.
  static std::string FirstText(std::string_view data) {
    if (data.empty()) return {};
    const auto encoding = static_cast<unsigned char>(data[0]);
    const std::string_view bytes = data.substr(1);
    if (encoding == 0 || encoding == 3) {
      const std::string_view text = bytes.substr(0, bytes.find('\0'));
      if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
      const TagLib::ByteVector raw(text.data(), static_cast<unsigned int>(text.size()));
      return TagLib::String(raw, encoding == 0 ? TagLib::String::Latin1 : TagLib::String::UTF8).to8Bit(true);
    }
    size_t end = 0;
    while (end + 1 < bytes.size() && !(bytes[end] == '\0' && bytes[end + 1] == '\0')) end += 2;
    const TagLib::ByteVector raw(bytes.data(), static_cast<unsigned int>(std::min(end, bytes.size())));
    return TagLib::String(raw, encoding == 1 ? TagLib::String::UTF16 : TagLib::String::UTF16BE).to8Bit(true);
  }

  bool Satisfied() const { return artist_ && title_ && (!extras_ || (album_ && track_)); }

  // Whether both places where the header class of an ID3v2.4 frame longer
  // than 127 bytes looks for the next frame's name lie inside `rest`.
  static bool PeeksInside(const TagLib::ByteVector& rest) {
    const TagLib::ByteVector field = rest.mid(4, 4);
    const uint64_t synchsafe = TagLib::ID3v2::SynchData::toUInt(field);
    const uint64_t plain = field.toUInt();
    return std::max(synchsafe, plain) + 10 + 4 <= rest.size();
  }

  // The first artist or title frame: made by the factory, or its text where
  // TakePlainName took it.
  struct NameFrame {
    std::unique_ptr<TagLib::ID3v2::Frame> made;
    std::optional<std::string> ascii;

    explicit operator bool() const { return made || ascii; }
    void reset() {
      made.reset();
      ascii.reset();
    }
    // The text without white space at either end, as UTF-8; false when
    // that leaves nothing (see TakeNames).
    bool Text(std::string& text) const {
      if (made) {
        const TagLib::String stripped = made->toString().stripWhiteSpace();
        if (stripped.isEmpty()) return false;
        text = stripped.to8Bit(true);
        return !text.empty();
      }
      // TagLib's white space: tab, line feed, form feed, carriage return
      // and space.
      constexpr std::string_view kBlank = "\t\n\f\r ";
      const size_t first = ascii->find_first_not_of(kBlank);
      if (first == std::string::npos) return false;
      text.assign(*ascii, first, ascii->find_last_not_of(kBlank) + 1 - first);
      return true;
    }
  };

  const TagLib::ID3v2::Header& header_;
  const unsigned int end_;
  const bool extras_;
  NameFrame artist_, title_;
  std::optional<std::string> album_, track_;  // as UTF-8
};

// Where the frames of a tag of `bytes` bytes after its header end.
unsigned int FramesEnd(const TagLib::ID3v2::Header& header, unsigned int bytes) {
  if (header.footerPresent() && TagLib::ID3v2::Footer::size() <= bytes) bytes -= TagLib::ID3v2::Footer::size();
  return bytes;
}

constexpr std::string_view kId3v2Identifier = "ID3";

}  // namespace

void ReadId3v2Header(TagFile& file, long offset, std::optional<TagLib::ID3v2::Header>& header) {
  header.reset();
  if (file.StartsWith(offset, kId3v2Identifier)) header.emplace(file.ReadAt(offset, TagLib::ID3v2::Header::size()));
}

bool ReadId3v2Names(TagFile& file, long offset, const TagLib::ID3v2::Header& header, std::string& artist,
                    std::string& title) {
  if (header.tagSize() == 0) return false;  // no frames: TagLib reads none either
  const long body = offset + static_cast<long>(TagLib::ID3v2::Header::size());
  // What TagLib's reader reads: the tag's size, or up to the end of the file;
  // here no more than may be walked.
  const long tagBytes = std::min<long>(header.tagSize(), std::max(0L, file.length() - body));
  const long walkBytes = std::min(tagBytes, kMaxWalkBytes);
  if (header.extendedHeader() || (header.unsynchronisation() && header.majorVersion() <= 3)) {
    // The frames behind an extended header, or in a tag unsynchronised as a
    // whole, are walked in the whole tag as TagLib's reader walks them.
    TagLib::ByteVector data = file.ReadAt(body, static_cast<unsigned int>(walkBytes));
    if (header.unsynchronisation() && header.majorVersion() <= 3) data = TagLib::ID3v2::SynchData::decode(data);
    unsigned int start = 0;
    if (header.extendedHeader()) {
      TagLib::ID3v2::ExtendedHeader extended;
      extended.setData(data);
      if (extended.size() <= data.size()) start = extended.size();
    }
    Id3v2Frames frames(header, FramesEnd(header, data.size()), file.Extras() != nullptr);
    frames.Read(data, true, start);
    frames.KeepExtras(file);
    return frames.Names(artist, title);
  }
  Id3v2Frames frames(header, FramesEnd(header, static_cast<unsigned int>(tagBytes)), file.Extras() != nullptr);
  const long first = std::min(walkBytes, kFirstBytes - static_cast<long>(TagLib::ID3v2::Header::size()));
  const TagLib::ByteVector start = file.ReadAt(body, static_cast<unsigned int>(first));
  if (frames.Read(start, static_cast<long>(start.size()) < first || first == walkBytes) ==
      Id3v2Frames::Walk::kNeedMore)
    frames.Read(file.ReadAt(body, static_cast<unsigned int>(walkBytes)), true);
  frames.KeepExtras(file);
  return frames.Names(artist, title);
}

bool ReadId3v2NamesAt(TagFile& file, long offset, std::string& artist, std::string& title) {
  std::optional<TagLib::ID3v2::Header> header;
  ReadId3v2Header(file, offset, header);
  return header && ReadId3v2Names(file, offset, *header, artist, title);
}

}  // namespace tunevault::tagread
