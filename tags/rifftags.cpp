#include "tags/rifftags.h"

#include <taglib/infotag.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/id3v2names.h"

namespace tunevault::tagread {

namespace {

struct Chunk {
  std::string name;
  long data = 0;  // where its data begins
  unsigned int size = 0;
};

bool ValidChunkName(std::string_view name) {
  return name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= 32 && c <= 126; });
}

// The chunks after the form's type, walked as TagLib's reader walks them:
// up to a chunk whose name is not printable or that runs past the file's
// end, each followed by a padding byte where its size is odd. Calls
// `found` with each; stops where it returns true.
template <typename Found>
void WalkChunks(TagFile& file, bool bigEndian, Found found) {
  long offset = 12;
  for (unsigned int i = 0; i < kMaxItems && offset + 8 <= file.length(); ++i) {
    const std::string_view header = file.Peek(offset, 8);
    if (header.size() < 8) return;
    Chunk chunk{std::string(header.substr(0, 4)), offset + 8,
                bigEndian ? BigEndian32(header, 4) : LittleEndian32(header, 4)};
    if (!ValidChunkName(chunk.name) || offset + 8 + static_cast<long long>(chunk.size) > file.length()) return;
    offset = chunk.data + static_cast<long>(chunk.size);
    if ((offset & 1) != 0) {
      const std::string_view padding = file.Peek(offset, 5);
      if (padding.size() >= 1 && (padding[0] == '\0' || ValidChunkName(padding.substr(1, 4)))) ++offset;
    }
    if (found(chunk)) return;
  }
}

bool IsId3Chunk(const Chunk& chunk) { return chunk.name == "ID3 " || chunk.name == "id3 "; }

// The names of the INFO list whose chunk data (which begins with "INFO") is
// `size` bytes at `list`.
bool ReadInfoNames(TagFile& file, long list, unsigned int size, std::string& artist, std::string& title) {
  TagLib::ByteVector chosen("INFO");
  unsigned int p = 4;
  for (unsigned int i = 0; i < kMaxItems && p < size; ++i) {
    const std::string_view header = file.Peek(list + p, 8);
    if (header.size() < 8) break;
    // An item's header and its text lie inside the list, or the walk ends.
    if (size - p < 8) break;
    const unsigned int bytes = LittleEndian32(header, 4);
    if (bytes > size - p - 8) break;
    const std::string_view id = header.substr(0, 4);
    if ((id == "IART" || id == "INAM") && bytes <= kMaxTextBytes) {
      chosen.append(file.ReadAt(list + p, 8 + bytes));
      if ((bytes & 1) != 0) chosen.append('\0');
    }
    p += ((bytes + 1) & ~1u) + 8;
  }
  const TagLib::RIFF::Info::Tag tag(chosen);
  return TakeNames(tag.artist(), tag.title(), artist, title);
}

}  // namespace

bool ReadWavNames(TagFile& file, std::string& artist, std::string& title) {
  if (!file.StartsWith(0, "RIFF") || !file.StartsWith(8, "WAVE")) return false;
  std::optional<Chunk> id3, info;
  WalkChunks(file, false, [&](const Chunk& chunk) {
    if (IsId3Chunk(chunk) && !id3) id3 = chunk;
    if (chunk.name == "LIST" && !info && file.StartsWith(chunk.data, "INFO")) info = chunk;
    return id3 && info;
  });
  return (id3 && ReadId3v2NamesAt(file, id3->data, artist, title)) ||
         (info && ReadInfoNames(file, info->data, info->size, artist, title));
}

bool ReadAiffNames(TagFile& file, std::string& artist, std::string& title) {
  if (!file.StartsWith(0, "FORM") || !(file.StartsWith(8, "AIFF") || file.StartsWith(8, "AIFC"))) return false;
  std::optional<Chunk> id3;
  WalkChunks(file, true, [&](const Chunk& chunk) {
    if (IsId3Chunk(chunk)) id3 = chunk;
    return id3.has_value();
  });
  return id3 && ReadId3v2NamesAt(file, id3->data, artist, title);
}

}  // namespace tunevault::tagread
