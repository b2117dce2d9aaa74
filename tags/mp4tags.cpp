#include "tags/mp4tags.h"

#include <taglib/tstringlist.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace tunevault::tagread {

namespace {

struct Atom {
  long at = 0;      // where its header begins
  long body = 0;    // where its contents begin
  long end = 0;     // where it ends
  std::array<char, 4> name{};

  bool Is(std::string_view other) const { return std::string_view(name.data(), 4) == other; }
};

// The atom at `at`, which must end by `end`, as TagLib's reader sizes it: a
// size of 1 is followed by a 64-bit size, a size of 0 runs to the end.
std::optional<Atom> ReadAtom(TagFile& file, long at, long end) {
  const std::string_view header = file.Peek(at, 16);
  if (header.size() < 8) return std::nullopt;
  Atom atom;
  atom.at = at;
  std::copy_n(header.data() + 4, 4, atom.name.begin());
  long long length = BigEndian32(header);
  atom.body = at + 8;
  if (length == 0) {
    length = end - at;
  } else if (length == 1) {
    if (header.size() < 16) return std::nullopt;
    length = static_cast<long long>(static_cast<uint64_t>(BigEndian32(header, 8)) << 32 | BigEndian32(header, 12));
    atom.body += 8;
  }
  if (length < atom.body - at || length > end - at) return std::nullopt;
  atom.end = at + static_cast<long>(length);
  return atom;
}

// The first child named `name` of the atom whose contents run from `from`
// to `end`.
std::optional<Atom> FindChild(TagFile& file, long from, long end, std::string_view name) {
  long at = from;
  for (unsigned int i = 0; i < kMaxItems && at + 8 <= end; ++i) {
    const std::optional<Atom> atom = ReadAtom(file, at, end);
    if (!atom) return std::nullopt;
    if (atom->Is(name)) return atom;
    at = atom->end;
  }
  return std::nullopt;
}

// The values of a text item's data atoms, as TagLib's reader takes them:
// each "data" atom of the UTF-8 type, up to the first atom that is not one.
TagLib::StringList TextValues(const TagLib::ByteVector& data) {
  TagLib::StringList values;
  unsigned int pos = 0;
  while (pos < data.size()) {
    const int length = static_cast<int>(data.toUInt(pos));
    if (length < 12 || data.mid(pos + 4, 4) != "data") break;
    if (data.toUInt(pos + 8) == 1) values.append(TagLib::String(data.mid(pos + 16, static_cast<unsigned int>(length) - 16), TagLib::String::UTF8));
    pos += static_cast<unsigned int>(length);
  }
  return values;
}

// The atoms at the top of a file, as far as the file holds them: an atom
// whose size runs past the file's end is the last one, and says so.
struct TopAtom {
  Atom atom;
  bool cut = false;  // runs past the file's end; `atom.end` is the declared end
};

std::optional<TopAtom> ReadTopAtom(TagFile& file, long at) {
  const long length = file.length();
  const std::string_view header = file.Peek(at, 16);
  if (header.size() < 8) return std::nullopt;
  TopAtom top;
  if (const std::optional<Atom> atom = ReadAtom(file, at, length)) {
    top.atom = *atom;
    return top;
  }
  // Too long for the file: a cut one, or no atom at all.
  std::copy_n(header.data() + 4, 4, top.atom.name.begin());
  long long size = BigEndian32(header);
  top.atom.at = at;
  top.atom.body = at + 8;
  if (size == 1 && header.size() >= 16) {
    size = static_cast<long long>(BigEndian(header, 8, 8) & 0x7FFFFFFFFFFFFFFFull);
    top.atom.body += 8;
  }
  if (size < top.atom.body - at) return std::nullopt;
  top.atom.end = static_cast<long>(std::min<long long>(size, LONG_MAX - at) + at);
  top.cut = true;
  return top;
}

bool IsTopAtomName(std::string_view name) {
  for (const char* known : {"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "pnot", "junk"})
    if (name == known) return true;
  return false;
}

// What the track's sample description says: the codec and its rate, bits
// and the bitrate its configuration declares.
struct SampleEntry {
  AudioCodec codec = AudioCodec::kUnknown;
  uint32_t rate = 0;
  unsigned int bits = 0;
};

// The length of an MPEG-4 descriptor, in up to four bytes of 7 bits.
bool DescriptorLength(std::string_view bytes, size_t& at, size_t& length) {
  length = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= bytes.size()) return false;
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    length = length << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return true;
}

// The object type and the sampling rate of an esds atom's contents (after
// its version and flags): MPEG-4 audio is AAC, MPEG-1 and -2 audio MP3.
void ReadEsds(std::string_view esds, SampleEntry& entry) {
  size_t at = 0, length = 0;
  if (esds.size() < 2 || esds[at++] != 0x03 || !DescriptorLength(esds, at, length)) return;
  if (at + 3 > esds.size()) return;
  const auto flags = static_cast<unsigned char>(esds[at + 2]);
  at += 3;
  if ((flags & 0x80) != 0) at += 2;
  if ((flags & 0x40) != 0 && at < esds.size()) at += 1 + static_cast<unsigned char>(esds[at]);
  if ((flags & 0x20) != 0) at += 2;
  if (at >= esds.size() || esds[at++] != 0x04 || !DescriptorLength(esds, at, length) || at + 13 > esds.size()) return;
  const auto object = static_cast<unsigned char>(esds[at]);
  if (object == 0x40 || object == 0x66 || object == 0x67 || object == 0x68) entry.codec = AudioCodec::kAac;
  else if (object == 0x69 || object == 0x6B) entry.codec = AudioCodec::kMp3;
  at += 13;
  // The AAC configuration: object type (5 bits), sampling index (4 bits).
  if (entry.codec != AudioCodec::kAac || at + 3 > esds.size() || esds[at++] != 0x05 ||
      !DescriptorLength(esds, at, length) || at + 2 > esds.size())
    return;
  const uint32_t config = static_cast<uint32_t>(BigEndian(esds, at, std::min<size_t>(4, esds.size() - at)))
                          << (8 * (4 - std::min<size_t>(4, esds.size() - at)));
  unsigned int shift = 27;  // past the object type
  if ((config >> 27) == 31) shift = 21;  // an escaped object type
  const unsigned int index = (config >> (shift - 4)) & 0x0F;
  if (index < std::size(kMpeg4SampleRates)) entry.rate = kMpeg4SampleRates[index];
  else if (index == 15 && shift >= 28) entry.rate = (config >> (shift - 28)) & 0xFFFFFF;
}

// The first entry of an stsd atom whose contents run from `from` to `end`.
SampleEntry ReadSampleEntry(TagFile& file, long from, long end) {
  SampleEntry entry;
  const std::optional<Atom> sample = ReadAtom(file, from + 8, end);  // past version, flags and count
  if (!sample) return entry;
  const std::string_view fields = file.Peek(sample->body, 28);
  if (fields.size() < 28) return entry;
  entry.rate = static_cast<uint32_t>(BigEndian(fields, 24, 2));
  entry.bits = static_cast<unsigned int>(BigEndian(fields, 18, 2));
  // QuickTime's sound descriptions of version 1 and 2 hold more fields.
  const unsigned int version = static_cast<unsigned int>(BigEndian(fields, 8, 2));
  const long children = sample->body + 28 + (version == 1 ? 16 : version == 2 ? 36 : 0);
  if (sample->Is("alac")) {
    entry.codec = AudioCodec::kAlac;
    if (const std::optional<Atom> alac = FindChild(file, children, sample->end, "alac")) {
      const std::string_view config = file.Peek(alac->body + 4, 24);
      if (config.size() >= 24) {
        entry.bits = static_cast<unsigned char>(config[5]);
        entry.rate = BigEndian32(config, 20);
      }
    }
  } else if (sample->Is("mp4a")) {
    if (const std::optional<Atom> esds = FindChild(file, children, sample->end, "esds"))
      ReadEsds(file.Peek(esds->body + 4, static_cast<unsigned int>(std::min(esds->end - esds->body - 4, 256L))), entry);
  } else if (sample->Is(".mp3")) {
    entry.codec = AudioCodec::kMp3;
  }
  return entry;
}

// The media atom of a track atom, where the track is a sound track (its
// handler is "soun").
std::optional<Atom> SoundMedia(TagFile& file, const Atom& trak) {
  const std::optional<Atom> mdia = FindChild(file, trak.body, trak.end, "mdia");
  if (!mdia) return std::nullopt;
  const std::optional<Atom> hdlr = FindChild(file, mdia->body, mdia->end, "hdlr");
  if (!hdlr || file.Peek(hdlr->body + 8, 4) != "soun") return std::nullopt;
  return mdia;
}

// The length its media header (of version 0 or 1) gives a media atom, in
// ms; `ms` is left as it is where there is no media header.
void ReadMediaLength(TagFile& file, const Atom& mdia, int64_t& ms) {
  const std::optional<Atom> mdhd = FindChild(file, mdia.body, mdia.end, "mdhd");
  if (!mdhd) return;
  const std::string_view header = file.Peek(mdhd->body, 32);
  const bool wide = !header.empty() && header[0] == 1;
  const uint32_t scale = BigEndian32(header, wide ? 20 : 12);
  const uint64_t duration = wide ? BigEndian(header, 24, 8) : BigEndian32(header, 16);
  ms = SamplesMs(duration, scale);
}

// The sample entry a media atom's minf/stbl/stsd holds; `entry` is left as
// it is where one of them is missing.
void ReadMediaSampleEntry(TagFile& file, const Atom& mdia, SampleEntry& entry) {
  const std::optional<Atom> minf = FindChild(file, mdia.body, mdia.end, "minf");
  const std::optional<Atom> stbl = minf ? FindChild(file, minf->body, minf->end, "stbl") : std::nullopt;
  const std::optional<Atom> stsd = stbl ? FindChild(file, stbl->body, stbl->end, "stsd") : std::nullopt;
  if (stsd) entry = ReadSampleEntry(file, stsd->body, stsd->end);
}

// The first sound track of a moov atom: its length and its sample entry.
bool ReadSoundTrack(TagFile& file, const Atom& moov, SampleEntry& entry, int64_t& ms) {
  long at = moov.body;
  for (unsigned int i = 0; i < kMaxItems && at + 8 <= moov.end; ++i) {
    const std::optional<Atom> trak = ReadAtom(file, at, moov.end);
    if (!trak) return false;
    at = trak->end;
    if (!trak->Is("trak")) continue;
    const std::optional<Atom> mdia = SoundMedia(file, *trak);
    if (!mdia) continue;
    ReadMediaLength(file, *mdia, ms);
    ReadMediaSampleEntry(file, *mdia, entry);
    return true;
  }
  return false;
}

// Where a file's moov atom is and how much media data it has: the walk of
// its top atoms up to the moov atom, and, where the moov atom comes first,
// the header of the media data after it.
struct Mp4Layout {
  std::optional<Atom> moov;
  uint64_t media = 0;                // the bytes of the mdat atoms seen
  std::optional<TopAtom> cutMedia;   // an mdat atom that runs past the file's end

  void SeeMedia(const TopAtom& top, long length) {
    if (top.cut) cutMedia = top;
    media += static_cast<uint64_t>(std::min(top.atom.end, length) - top.atom.body);
  }
};

// The top atoms up to a whole moov atom, or up to one that runs past the
// file's end; false where the file's first atom is none an MP4 file
// begins with.
bool WalkToMoov(TagFile& file, long length, Mp4Layout& layout) {
  bool first = true;
  for (long at = 0; at + 8 <= length && !layout.moov;) {
    const std::optional<TopAtom> top = ReadTopAtom(file, at);
    if (!top || (first && !IsTopAtomName(std::string_view(top->atom.name.data(), 4)))) break;
    first = false;
    if (top->atom.Is("mdat")) layout.SeeMedia(*top, length);
    if (top->atom.Is("moov") && !top->cut) layout.moov = top->atom;
    if (top->cut) break;
    at = top->atom.end;
  }
  return !first;
}

// The media data after a moov atom at the start: only its header is read,
// for what it declares.
void MediaAfterMoov(TagFile& file, long length, Mp4Layout& layout) {
  for (long at = layout.moov->end; layout.media == 0 && at + 8 <= length;) {
    const std::optional<TopAtom> next = ReadTopAtom(file, at);
    if (!next || !IsTopAtomName(std::string_view(next->atom.name.data(), 4))) break;
    if (next->atom.Is("mdat")) layout.SeeMedia(*next, length);
    if (next->cut) break;
    at = next->atom.end;
  }
}

}  // namespace

bool ReadMp4Properties(TagFile& file, AudioProperties& properties) {
  const long length = file.length();
  Mp4Layout layout;
  if (!WalkToMoov(file, length, layout)) return false;
  properties.codec = AudioCodec::kUnknown;
  if (!layout.moov) {
    properties.problem = layout.cutMedia ? "cut short" : kNoAudioFrames;
    return true;
  }
  MediaAfterMoov(file, length, layout);
  SampleEntry entry;
  int64_t declared = -1;
  if (!ReadSoundTrack(file, *layout.moov, entry, declared)) {
    properties.problem = kNoAudioFrames;
    return true;
  }
  properties.codec = entry.codec;
  properties.lossless = entry.codec == AudioCodec::kAlac;
  properties.sampleRate = entry.rate;
  properties.bits = properties.lossless ? static_cast<uint8_t>(std::min(entry.bits, 255u)) : 0;
  // The audio after a moov atom at the start is the rest of the file.
  uint64_t media = layout.media;
  if (media == 0 && layout.moov->end < length) media = static_cast<uint64_t>(length - layout.moov->end);
  int64_t held = declared;
  if (const std::optional<TopAtom>& cut = layout.cutMedia) {
    const double declaredBytes = static_cast<double>(cut->atom.end - cut->atom.body);
    held = static_cast<int64_t>(static_cast<double>(declared) * static_cast<double>(length - cut->atom.body) / declaredBytes);
  }
  SetLength(properties, held, declared);
  if (media == 0 && declared > 0) properties.problem = kNoAudioFrames;
  properties.bitrate = Kbps(media, properties.durationMs);
  return true;
}

namespace {

// The item list of a file's moov/udta/meta atom. A meta atom holds a
// version and flags before its children, except in some QuickTime files,
// where a child's name follows right away.
std::optional<Atom> ItemList(TagFile& file) {
  const std::optional<Atom> moov = FindChild(file, 0, file.length(), "moov");
  if (!moov) return std::nullopt;
  const std::optional<Atom> udta = FindChild(file, moov->body, moov->end, "udta");
  if (!udta) return std::nullopt;
  const std::optional<Atom> meta = FindChild(file, udta->body, udta->end, "meta");
  if (!meta) return std::nullopt;
  long children = meta->body + 4;
  const std::string_view next = file.Peek(meta->body + 4, 4);
  for (const char* child : {"hdlr", "ilst", "mhdr", "ctry", "lang"})
    if (next == child) children = meta->body;
  return FindChild(file, children, meta->end, "ilst");
}

// What the walk of an item list has found: the values of the first artist
// and title items, and whether the album and the track were found or are
// not looked for (without extras).
struct Mp4Items {
  std::optional<TagLib::StringList> artists, titles;
  bool album = true, track = true;

  bool Done() const { return artists && titles && album && track; }
};

// One item of the list: the album or the track, kept as extras, or the
// values of the artist or the title, as TagLib keeps the first item of a
// name (one too large to read has no value); other items are passed over.
void ReadItem(TagFile& file, const Atom& item, Mp4Items& items) {
  const long bytes = item.end - item.body;
  const bool readable = bytes <= static_cast<long>(kMaxTextBytes) + 16;
  if (!items.album && item.Is("\251alb") && readable) {
    items.album = true;
    const TagLib::StringList found = TextValues(file.ReadAt(item.body, static_cast<unsigned int>(bytes)));
    if (!found.isEmpty()) KeepAlbum(file, found.front());
    return;
  }
  if (!items.track && item.Is("trkn")) {
    // A data atom of its own type: two bytes, then the track's number.
    items.track = true;
    const std::string_view data = file.Peek(item.body, 24);
    if (data.size() >= 20 && data.substr(4, 4) == "data") KeepTrack(file, static_cast<uint32_t>(BigEndian(data, 18, 2)));
    return;
  }
  std::optional<TagLib::StringList>* values = item.Is("\251ART")   ? &items.artists
                                              : item.Is("\251nam") ? &items.titles
                                                                   : nullptr;
  if (values == nullptr || values->has_value()) return;
  if (!readable) {
    values->emplace();
    return;
  }
  const TagLib::StringList found = TextValues(file.ReadAt(item.body, static_cast<unsigned int>(bytes)));
  if (!found.isEmpty()) values->emplace(found);
}

}  // namespace

bool ReadMp4Names(TagFile& file, std::string& artist, std::string& title) {
  const std::optional<Atom> ilst = ItemList(file);
  if (!ilst) return false;
  Mp4Items items;
  const bool extras = file.Extras() != nullptr;
  items.album = items.track = !extras;
  long at = ilst->body;
  for (unsigned int i = 0; i < kMaxItems && at + 8 <= ilst->end && !items.Done(); ++i) {
    const std::optional<Atom> item = ReadAtom(file, at, ilst->end);
    if (!item) break;
    at = item->end;
    ReadItem(file, *item, items);
  }
  if (!items.artists || !items.titles) return false;
  return TakeNames(items.artists->toString(", "), items.titles->toString(", "), artist, title);
}

}  // namespace tunevault::tagread
