#include "catalogue/cataloguesong.h"

#include "base/packedbytes.h"

namespace tunevault {
namespace {

void PutChecksum(std::string& bytes) {
  const uint32_t sum = Checksum(bytes);
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((sum >> (8 * k)) & 0xff));
}

bool ChecksumHolds(std::string_view record, std::string_view& body) {
  if (record.size() < 4) return false;
  body = record.substr(0, record.size() - 4);
  uint32_t sum = 0;
  for (int k = 3; k >= 0; --k) sum = (sum << 8) | static_cast<unsigned char>(record[body.size() + static_cast<size_t>(k)]);
  return sum == Checksum(body);
}

}  // namespace

std::string PackSongs(const std::vector<CatalogueSong>& songs, size_t begin, size_t end) {
  PackedWriter out;
  out.Number(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const CatalogueSong& song = songs[i];
    out.Text(song.path);
    out.Text(song.artist);
    out.Text(song.song);
    out.Number(song.named ? 1 : 0);
    out.Number(song.identity.device);
    out.Number(song.identity.inode);
    out.Signed(song.identity.size);
    out.Signed(song.identity.modifiedNs);
    out.Signed(song.identity.changedNs);
    const AudioProperties& p = song.properties;
    out.Number(static_cast<uint64_t>(p.codec));
    out.Number(p.lossless ? 1 : 0);
    out.Number(p.bitrate);
    out.Number(p.sampleRate);
    out.Number(p.bits);
    out.Signed(p.durationMs);
    out.Number(p.track);
    out.Text(p.album);
    out.Text(p.problem);
  }
  PutChecksum(out.Bytes());
  return std::move(out.Bytes());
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
  const uint64_t codec = in.Number();
  p.codec = codec <= static_cast<uint64_t>(AudioCodec::kMusepack) ? static_cast<AudioCodec>(codec) : AudioCodec::kUnknown;
  p.lossless = in.Number() != 0;
  p.bitrate = static_cast<uint32_t>(in.Number());
  p.sampleRate = static_cast<uint32_t>(in.Number());
  p.bits = static_cast<uint8_t>(in.Number());
  p.durationMs = in.Signed();
  p.track = static_cast<uint32_t>(in.Number());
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
  if (count > body.size()) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t offset = in.Offset();
    const PackedSong packed = ReadSong(in);
    if (in.Bad()) return false;
    song(static_cast<uint32_t>(offset), packed);
  }
  return !in.Bad() && in.AtEnd();
}

PackedSong PackedSongAt(std::string_view record, uint32_t offset) {
  PackedReader in(record.substr(0, record.size() >= 4 ? record.size() - 4 : 0));
  in.Skip(offset);
  return ReadSong(in);
}

bool UnpackSongs(std::string_view record, std::vector<CatalogueSong>& songs) {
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
