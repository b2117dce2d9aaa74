#include "tags/mp4tags.h"

#include <taglib/tstringlist.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

}  // namespace

bool ReadMp4Names(TagFile& file, std::string& artist, std::string& title) {
  const long length = file.length();
  const std::optional<Atom> moov = FindChild(file, 0, length, "moov");
  if (!moov) return false;
  const std::optional<Atom> udta = FindChild(file, moov->body, moov->end, "udta");
  if (!udta) return false;
  const std::optional<Atom> meta = FindChild(file, udta->body, udta->end, "meta");
  if (!meta) return false;
  // A meta atom holds a version and flags before its children, except in
  // some QuickTime files, where a child's name follows right away.
  long children = meta->body + 4;
  const std::string_view next = file.Peek(meta->body + 4, 4);
  for (const char* child : {"hdlr", "ilst", "mhdr", "ctry", "lang"})
    if (next == child) children = meta->body;
  const std::optional<Atom> ilst = FindChild(file, children, meta->end, "ilst");
  if (!ilst) return false;
  std::optional<TagLib::StringList> artists, titles;
  long at = ilst->body;
  for (unsigned int i = 0; i < kMaxItems && at + 8 <= ilst->end && !(artists && titles); ++i) {
    const std::optional<Atom> item = ReadAtom(file, at, ilst->end);
    if (!item) break;
    at = item->end;
    std::optional<TagLib::StringList>* values = item->Is("\251ART") ? &artists
                                                : item->Is("\251nam") ? &titles
                                                                          : nullptr;
    if (values == nullptr || values->has_value()) continue;  // TagLib keeps the first item of a name
    const long bytes = item->end - item->body;
    if (bytes > static_cast<long>(kMaxTextBytes) + 16) {
      values->emplace();  // too large to read: no value
      continue;
    }
    const TagLib::StringList found = TextValues(file.ReadAt(item->body, static_cast<unsigned int>(bytes)));
    if (!found.isEmpty()) values->emplace(found);
  }
  if (!artists || !titles) return false;
  return TakeNames(artists->toString(", "), titles->toString(", "), artist, title);
}

}  // namespace tunevault::tagread
