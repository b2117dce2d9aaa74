/*
 * Reads names and audio properties from the header of an ASF file, a list of objects that each
 * open with a 16-byte GUID and a 64-bit little-endian size. ReadAsfNames and ReadAsfProperties
 * walk that list separately from byte 30, pick objects by GUID and step over the others by size. A
 * walk stops at an object whose size can't be right and goes by what it has found until then.
 * Album and track leave through KeepAlbum and KeepTrack, the rest through the caller's references.
 */
#include "tags/asftags.h"

namespace tunevault::tagread {

namespace {

const TagLib::ByteVector& HeaderGuid() {
  // The length is passed because the mark holds zero bytes, at which a plain C string would end;
  // the same goes for the GUIDs below.
  static const TagLib::ByteVector guid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
  return guid;
}
const TagLib::ByteVector& ContentDescriptionGuid() {
  static const TagLib::ByteVector guid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
  return guid;
}

// A UTF-16LE text as TagLib reads it: without the zero characters at its end.
TagLib::String Utf16Text(TagLib::ByteVector data) {
  // Whole 16-bit zeros are cut, two bytes a step, so the high zero byte of a last Latin letter
  // stays: 41 00 00 00 shrinks to 41 00, "A".
  unsigned int size = data.size();
  while (size >= 2 && data[size - 1] == '\0' && data[size - 2] == '\0') size -= 2;
  data.resize(size);
  return TagLib::String(data, TagLib::String::UTF16LE);
}

const TagLib::ByteVector& FilePropertiesGuid() {
  static const TagLib::ByteVector guid("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
  return guid;
}
const TagLib::ByteVector& StreamPropertiesGuid() {
  static const TagLib::ByteVector guid("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
  return guid;
}
const TagLib::ByteVector& AudioMediaGuid() {
  static const TagLib::ByteVector guid("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
  return guid;
}

const TagLib::ByteVector& ExtendedContentDescriptionGuid() {
  static const TagLib::ByteVector guid("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
  return guid;
}

// The album and track of the descriptors of an extended content
// description from `at` to `end`: WM/AlbumTitle, WM/TrackNumber (a text or
// a number), else WM/Track (counted from 0).
void ReadExtendedExtras(TagFile& file, long at, long end) {
  const std::string_view count = file.Peek(at, 2);
  const unsigned int descriptors = static_cast<unsigned int>(LittleEndian(count, 0, 2));
  at += 2;
  const auto text = [](std::string_view utf16) {
    return Utf16Text(TagLib::ByteVector(utf16.data(), static_cast<unsigned int>(utf16.size())));
  };
  const auto number = [](std::string_view value, unsigned int type) -> uint32_t {
    if (type == 3) return LittleEndian32(value);
    if (type == 5) return static_cast<uint32_t>(LittleEndian(value, 0, 2));
    if (type == 4) return static_cast<uint32_t>(LittleEndian(value, 0, 8));
    return 0;
  };
  // WM/Track is held until the loop ends, so a WM/TrackNumber reaches KeepTrack first, in
  // whichever order the file lists them.
  uint32_t zeroBased = 0;
  bool haveZeroBased = false;
  for (unsigned int i = 0; i < descriptors && i < kMaxItems && at + 6 <= end; ++i) {
    const unsigned int nameBytes = static_cast<unsigned int>(LittleEndian(file.Peek(at, 2), 0, 2));
    const std::string name(file.Peek(at + 2, nameBytes));
    const std::string_view fields = file.Peek(at + 2 + nameBytes, 4);
    if (name.size() < nameBytes || fields.size() < 4) break;
    const unsigned int type = static_cast<unsigned int>(LittleEndian(fields, 0, 2));
    const unsigned int valueBytes = static_cast<unsigned int>(LittleEndian(fields, 2, 2));
    // With `at` 100 and a name of 28 bytes, the type lies at 130, the value's length at 132 and
    // the value at 134; a value of 20 bytes puts the next descriptor at 154.
    const long value = at + 6 + nameBytes;
    at = value + valueBytes;
    // A value past the object's end or over kMaxTextBytes ends the loop, so later descriptors go
    // unread; a WM/Track found before it still counts.
    if (at > end || valueBytes > kMaxTextBytes) break;
    const TagLib::String key = text(name);
    if (key == "WM/AlbumTitle" && type == 0) {
      KeepAlbum(file, text(std::string(file.Peek(value, valueBytes))));
    } else if (key == "WM/TrackNumber") {
      const std::string bytes(file.Peek(value, valueBytes));
      if (type == 0) KeepTrack(file, text(bytes));
      else KeepTrack(file, number(bytes, type));
    } else if (key == "WM/Track" && type != 0) {
      zeroBased = number(file.Peek(value, valueBytes), type);
      haveZeroBased = true;
    }
  }
  if (haveZeroBased) KeepTrack(file, zeroBased + 1);
}

}  // namespace

namespace {

// What the file properties object declares: the length in ms (-1 where
// the file has no such object) and the file's size.
struct AsfDeclared {
  int64_t ms = -1;
  uint64_t bytes = 0;
};

// The file properties object whose body begins at `body`: the file's size,
// the play duration in 100 ns, the preroll in ms, which the length leaves
// out.
AsfDeclared ReadFileProperties(TagFile& file, long body) {
  const std::string_view fields = file.Peek(body, 80);
  AsfDeclared declared;
  declared.bytes = LittleEndian(fields, 16, 8);
  const uint64_t play = LittleEndian(fields, 40, 8);
  const uint64_t preroll = LittleEndian(fields, 56, 8);
  const uint64_t ms = play / 10000;
  // A play duration of 1,850,000,000 is 185,000 ms; less a preroll of 3,000 that leaves 182,000. A
  // duration no longer than the preroll is kept whole, since subtracting a longer preroll would
  // wrap the unsigned value.
  declared.ms = static_cast<int64_t>(ms > preroll ? ms - preroll : ms);
  return declared;
}

// A tag that matches none gives kUnknown, yet ReadAudioStream still accepts the stream and fills
// in its rate and bitrate.
AudioCodec WmaCodec(unsigned int tag) {
  if (tag == 0x163) return AudioCodec::kWmaLossless;
  if (tag >= 0x160 && tag <= 0x162) return AudioCodec::kWma;
  if (tag == 0x55) return AudioCodec::kMp3;
  return AudioCodec::kUnknown;
}

// The stream properties object whose body begins at `body`: whether it is
// an audio stream, and then the properties its WAVEFORMATEX gives (codec,
// channels, rate, bytes a second, block alignment, bits).
bool ReadAudioStream(TagFile& file, long body, AudioProperties& properties) {
  // The WAVEFORMATEX starts 54 bytes into the body; the tag at its byte 0, the rate at 4, the
  // bytes a second at 8 and the bits at 14 are used. A false return leaves `properties` untouched,
  // so the walk can go on to a later stream.
  const std::string_view fields = file.Peek(body, 54 + 16);
  if (fields.size() < 54 + 16 || TagLib::ByteVector(fields.data(), 16) != AudioMediaGuid()) return false;
  const std::string_view format = fields.substr(54);
  properties.codec = WmaCodec(static_cast<unsigned int>(LittleEndian(format, 0, 2)));
  properties.lossless = properties.codec == AudioCodec::kWmaLossless;
  properties.sampleRate = LittleEndian32(format, 4);
  properties.bitrate = static_cast<uint32_t>((static_cast<uint64_t>(LittleEndian32(format, 8)) * 8 + 500) / 1000);
  properties.bits = properties.lossless ? static_cast<uint8_t>(LittleEndian(format, 14, 2)) : 0;
  return true;
}

// A file shorter than it declares holds that part of its packets, which
// follow the header object of `headerBytes`.
int64_t HeldMs(const AsfDeclared& declared, long length, uint64_t headerBytes) {
  const auto size = static_cast<uint64_t>(length);
  // The last test also keeps the divisor below above zero, for a header that claims to reach the
  // declared size.
  if (declared.ms <= 0 || declared.bytes <= size || declared.bytes <= headerBytes) return declared.ms;
  // With 200,000 ms, 1,005,000 bytes declared, a header of 5,000 and 505,000 bytes present,
  // 500,000 of 1,000,000 packet bytes are there: half, so 100,000 ms.
  const double part = static_cast<double>(size > headerBytes ? size - headerBytes : 0) /
                      static_cast<double>(declared.bytes - headerBytes);
  return static_cast<int64_t>(static_cast<double>(declared.ms) * part);
}

}  // namespace

bool ReadAsfProperties(TagFile& file, AudioProperties& properties) {
  const TagLib::ByteVector header = file.ReadAt(0, 30);
  if (header.size() < 30 || !header.startsWith(HeaderGuid())) return false;
  properties.codec = AudioCodec::kUnknown;
  const long length = file.length();
  const unsigned int objects = header.toUInt(24, false);
  AsfDeclared declared;
  bool audio = false;
  long at = 30;
  for (unsigned int i = 0; i < objects && i < kMaxItems && !(declared.ms >= 0 && audio); ++i) {
    const std::string_view object = file.Peek(at, 24);
    if (object.size() < 24) break;
    const uint64_t size = LittleEndian(object, 16, 8);
    // A size under 24 couldn't cover the object's own header, and 0 would never advance. The check
    // also keeps `at` within the file, so `length - at` is not negative when cast to unsigned.
    if (size < 24 || size > static_cast<uint64_t>(length - at)) break;
    const TagLib::ByteVector guid(object.data(), 16);
    if (guid == FilePropertiesGuid())
      declared = ReadFileProperties(file, at + 24);
    else if (guid == StreamPropertiesGuid() && !audio)
      audio = ReadAudioStream(file, at + 24, properties);
    at += static_cast<long>(size);
  }
  // True all the same: the file is ASF, so ReadProperties must not try it as another format.
  if (!audio) {
    properties.problem = kNoAudioFrames;
    return true;
  }
  const uint64_t headerBytes = LittleEndian(std::string_view(header.data(), header.size()), 16, 8);
  SetLength(properties, HeldMs(declared, length, headerBytes), declared.ms);
  return true;
}

bool ReadAsfNames(TagFile& file, std::string& artist, std::string& title) {
  const TagLib::ByteVector header = file.ReadAt(0, 30);
  if (header.size() < 30 || !header.startsWith(HeaderGuid())) return false;
  const unsigned int objects = header.toUInt(24, false);
  // With the extras, the walk goes on to the extended content description.
  bool named = false, described = false, extended = false;
  long at = 30;
  for (unsigned int i = 0; i < objects && i < kMaxItems; ++i) {
    const TagLib::ByteVector object = file.ReadAt(at, 24 + 4);
    if (object.size() < 24) return named;
    const long long size = object.toLongLong(16, false);
    if (size < 24 || size > file.length() - at) return named;
    if (object.mid(0, 16) == ContentDescriptionGuid()) {
      // Five 16-bit lengths: title, author, copyright, comment, rating.
      const TagLib::ByteVector lengths = file.ReadAt(at + 24, 4);
      if (lengths.size() < 4) return false;
      const unsigned int titleBytes = lengths.toUShort(0, false);
      const unsigned int authorBytes = lengths.toUShort(2, false);
      // The texts start after 24 bytes of object header and 10 of lengths, the author right behind
      // the title: a title of 12 bytes puts it at `at` + 46.
      const TagLib::String tagTitle = Utf16Text(file.ReadAt(at + 34, titleBytes));
      const TagLib::String tagArtist = Utf16Text(file.ReadAt(at + 34 + static_cast<long>(titleBytes), authorBytes));
      named = TakeNames(tagArtist, tagTitle, artist, title);
      // One description is enough when no extras are wanted; with them the walk ends once both
      // objects are seen, whichever comes first.
      if (file.Extras() == nullptr || extended) return named;
      described = true;
    } else if (object.mid(0, 16) == ExtendedContentDescriptionGuid() && file.Extras() != nullptr) {
      ReadExtendedExtras(file, at + 24, at + static_cast<long>(size));
      if (described) return named;
      extended = true;
    }
    at += static_cast<long>(size);
  }
  return named;
}

}  // namespace tunevault::tagread
