/*
 * Packs songs into checksummed byte records and reads them back, as views into the record or as
 * owned copies. PackSong and ReadSong are the two halves of one format and must name the same
 * fields in the same order. SongPacker packs each song once in Add; Records then sorts views of
 * those bytes and joins them without packing again. Reading a whole record goes through
 * ForEachPackedSong, and the offsets it hands out are what PackedSongAt takes to reach one song
 * directly.
 */
#include "catalogue/cataloguesong.h"

#include <algorithm>

#include "base/packedbytes.h"
#include "base/parallelparts.h"
#include "tags/packedproperties.h"

namespace tunevault {
namespace {

// The sum is taken before the first byte is appended, so it covers the body alone. It goes lowest
// byte first: 0x11223344 ends the record as 44 33 22 11.
void PutChecksum(std::string& bytes) {
  const uint32_t sum = Checksum(bytes);
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((sum >> (8 * k)) & 0xff));
}

bool ChecksumHolds(std::string_view record, std::string_view& body) {
  // A shorter record has no room for a checksum, and the subtraction below would wrap around.
  if (record.size() < 4) return false;
  body = record.substr(0, record.size() - 4);
  uint32_t sum = 0;
  for (int k = 3; k >= 0; --k) sum = (sum << 8) | static_cast<unsigned char>(record[body.size() + static_cast<size_t>(k)]);
  return sum == Checksum(body);
}

}  // namespace

namespace {

// One song's fields, as a record holds them.
void PackSong(PackedWriter& out, std::string_view path, std::string_view artist, std::string_view song, bool named,
              const FileIdentity& identity, const AudioProperties& p) {
  out.Text(path);
  out.Text(artist);
  out.Text(song);
  out.Number(named ? 1 : 0);
  out.Number(identity.device);
  out.Number(identity.inode);
  out.Signed(identity.size);
  out.Signed(identity.modifiedNs);
  out.Signed(identity.changedNs);
  PackPropertyNumbers(out, p);
  out.Text(p.album);
  out.Text(p.problem);
}

// The songs' bytes are kept in blocks of this size.
constexpr size_t kPackedBlock = size_t{1} << 20;

}  // namespace

std::string PackSongs(const std::vector<CatalogueSong>& songs, size_t begin, size_t end) {
  PackedWriter out;
  out.Number(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const CatalogueSong& song = songs[i];
    PackSong(out, song.path, song.artist, song.song, song.named, song.identity, song.properties);
  }
  PutChecksum(out.Bytes());
  return std::move(out.Bytes());
}

void SongPacker::Add(std::string_view path, std::string_view artist, std::string_view song, bool named,
                     const FileIdentity& identity, const AudioProperties& properties) {
  PackedWriter out;
  // Borrows packing_ for its capacity, so that not every song allocates a buffer; the swap at the
  // end gives it back.
  out.Bytes().swap(packing_);
  out.Bytes().clear();
  PackSong(out, path, artist, song, named, identity, properties);
  const std::string& bytes = out.Bytes();
  // A block must not grow past its reserved capacity, since a reallocation would leave the views
  // in songs_ dangling. With 200 bytes left, a song of 300 starts a new block and the 200 stay
  // unused; a song larger than kPackedBlock gets a block reserved to its size.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes.size()) {
    blocks_.emplace_back().reserve(std::max(kPackedBlock, bytes.size()));
  }
  std::string& block = blocks_.back();
  const size_t at = block.size();
  block.append(bytes);
  songs_.emplace_back(block.data() + at, bytes.size());
  bytes_ += identity.size;
  out.Bytes().swap(packing_);
}

std::vector<std::string> SongPacker::Records(size_t perRecord) const {
  // The path is the first field packed, so one Text() from the start gives the sort key.
  const auto pathOf = [](std::string_view packed) { return PackedReader(packed).Text(); };
  std::vector<uint32_t> order(songs_.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return pathOf(songs_[a]) < pathOf(songs_[b]); });
  // Rounded up: 2500 songs at 1000 to a record give 3499 / 1000 = 3 records, the last holding 500.
  // No songs give no records.
  std::vector<std::string> records((songs_.size() + perRecord - 1) / perRecord);
  const int parts = std::clamp<int>(static_cast<int>(records.size()), 1, PartsFor(songs_.size()));
  // The vector has its full size already and each part fills only its own range, so the threads
  // need no lock.
  RunParts(parts, [&](int part) {
    const auto [first, end] = PartRange(records.size(), parts, part);
    for (size_t r = first; r < end; ++r) {
      const size_t begin = r * perRecord, stop = std::min(songs_.size(), begin + perRecord);
      size_t bytes = 16;
      for (size_t i = begin; i < stop; ++i) bytes += songs_[order[i]].size();
      PackedWriter out;
      out.Bytes().reserve(bytes);
      out.Number(stop - begin);
      for (size_t i = begin; i < stop; ++i) out.Bytes().append(songs_[order[i]]);
      PutChecksum(out.Bytes());
      records[r] = std::move(out.Bytes());
    }
  });
  return records;
}

namespace {

// Reads the next song's fields; the reader turns bad when they are cut short.
PackedSong ReadSong(PackedReader& in) {
  PackedSong song;
  song.path = in.Text();
  song.artist = in.Text();
  song.song = in.Text();
  song.named = in.Number() != 0;
  song.identity.device = in.Number();
  song.identity.inode = in.Number();
  song.identity.size = in.Signed();
  song.identity.modifiedNs = in.Signed();
  song.identity.changedNs = in.Signed();
  PropertiesView& p = song.properties;
  UnpackPropertyNumbers(in, p);
  p.album = in.Text();
  p.problem = in.Text();
  return song;
}

}  // namespace

CatalogueSong PackedSong::Copy() const {
  CatalogueSong copy;
  copy.path = path;
  copy.artist = artist;
  copy.song = song;
  copy.named = named;
  copy.identity = identity;
  copy.properties = properties.Copy();
  return copy;
}

bool ForEachPackedSong(std::string_view record, const std::function<void(uint32_t offset, const PackedSong& song)>& song) {
  std::string_view body;
  if (!ChecksumHolds(record, body)) return false;
  PackedReader in(body);
  const uint64_t count = in.Number();
  // Each song packs several fields, so a count above the number of bytes cannot be true.
  if (count > body.size()) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t offset = in.Offset();
    const PackedSong packed = ReadSong(in);
    // Tested before the call, so that a song cut short is not handed on.
    if (in.Bad()) return false;
    song(static_cast<uint32_t>(offset), packed);
  }
  // Bytes left over after the last song also mean damage.
  return !in.Bad() && in.AtEnd();
}

PackedSong PackedSongAt(std::string_view record, uint32_t offset) {
  // Cuts the checksum off, so that the fields cannot run into it.
  PackedReader in(record.substr(0, record.size() >= 4 ? record.size() - 4 : 0));
  in.Skip(offset);
  return ReadSong(in);
}

bool UnpackSongs(std::string_view record, std::vector<CatalogueSong>& songs) {
  // Gathered apart first, because damage may show only after some songs were given.
  std::vector<CatalogueSong> read;
  if (!ForEachPackedSong(record, [&read](uint32_t, const PackedSong& song) { read.push_back(song.Copy()); })) return false;
  songs.insert(songs.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
  return true;
}

std::string SongPath(const DiskFacts& disk, std::string_view relative) {
  std::string path = disk.folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(relative);
  return path;
}

}  // namespace tunevault
