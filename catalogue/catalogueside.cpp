#include "catalogue/catalogueside.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/parallelparts.h"
#include "base/utf8chars.h"
#include "compare/songfinder.h"
#include "scan/audiofiles.h"
#include "listfile/entrylistbuilder.h"

namespace tunevault {

NamedList DiskList(const DiskFacts& disk, const std::vector<CatalogueSong>& songs) {
  EntryListBuilder builder;
  size_t bytes = 0;
  for (const CatalogueSong& song : songs) bytes += song.artist.size() + song.song.size();
  builder.Reserve(bytes, songs.size());
  int64_t longest = 0;
  for (const CatalogueSong& song : songs) {
    builder.Add(song.artist, song.song);
    const int64_t chars = static_cast<int64_t>(CharCount(song.artist));
    if (chars > longest) longest = chars;
  }
  builder.NoteArtistChars(longest);
  NamedList list;
  list.name = disk.label;
  list.entries = builder.Finish();
  // As the width line of the list a search of the disk would have saved.
  list.width = static_cast<int32_t>(longest);
  list.path = disk.folder;
  return list;
}

namespace {

// The facts a rescan or a removal changes.
bool SameDisks(const std::vector<DiskFacts>& a, const std::vector<DiskFacts>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DiskFacts& x, const DiskFacts& y) {
    return x.id == y.id && x.scanned == y.scanned && x.songs == y.songs && x.bytes == y.bytes;
  });
}

}  // namespace

struct CatalogueSide::Piece {
  EntryListBuilder entries;
  std::vector<uint32_t> offsets;
  int64_t longest = 0;
};

bool CatalogueSide::Unpack(std::string_view record, Piece& piece) {
  return ForEachPackedSong(record, [&piece](uint32_t offset, const PackedSong& song) {
    piece.entries.Add(song.artist, song.song);
    piece.offsets.push_back(offset);
    const int64_t chars = static_cast<int64_t>(CharCount(song.artist));
    if (chars > piece.longest) piece.longest = chars;
  });
}

bool CatalogueSide::UnpackFound(std::string_view record, const SongFinder& finder, Piece& piece, std::string& kept) {
  // Where every song begins, to know where each found one ends; the found
  // ones' bytes are then copied out, and the piece points at the copies.
  std::vector<uint32_t> begins, found;
  if (!ForEachPackedSong(record, [&](uint32_t offset, const PackedSong& song) {
        begins.push_back(offset);
        if (!finder.Finds({song.artist, song.song})) return;
        found.push_back(static_cast<uint32_t>(begins.size() - 1));
        piece.entries.Add(song.artist, song.song);
        const int64_t chars = static_cast<int64_t>(CharCount(song.artist));
        if (chars > piece.longest) piece.longest = chars;
      }))
    return false;
  if (found.empty()) return true;
  const size_t body = record.size() - 4;
  for (const uint32_t k : found) {
    const size_t end = k + 1 < begins.size() ? begins[k + 1] : body;
    piece.offsets.push_back(static_cast<uint32_t>(kept.size()));
    kept.append(record.substr(begins[k], end - begins[k]));
  }
  kept.append(4, '\0');  // where a record keeps its checksum
  return true;
}

Status CatalogueSide::OpenFound(Catalogue& catalogue, std::string_view text) {
  const SongFinder finder(text);
  finder_ = &finder;
  const Status status = Open(catalogue, Reading::kWhole);
  finder_ = nullptr;
  return status;
}

Status CatalogueSide::Open(Catalogue& catalogue, Reading reading) {
  reading_ = reading;
  // Readers on several connections each see the file as it was when their
  // read began; one that finds the disks other than they were when the
  // side began has seen another process's write, and the side is read
  // again.
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool changed = false;
    if (Status status = Read(catalogue, changed); !status.ok() || !changed) return status;
  }
  return {catalogue.Path() + ": the catalogue kept changing while it was read; try again"};
}

// One read of the side as it goes on: the disks, the records wanted of
// each (a disk's song count says how many it has), and for each record the
// piece of its disk's list its songs go into, its bytes where they are
// kept, and its checksum.
struct CatalogueSide::Reads {
  struct Part {
    size_t disk;
    int64_t part;
  };
  std::vector<DiskFacts> disks;
  std::vector<Part> wanted;
  std::vector<size_t> diskRecords;  // one past each disk's last record
  std::vector<Piece> pieces;
  std::vector<std::string> records, tails;
  std::atomic<bool> moved{false};  // a reader saw the disks other than they were
};

void CatalogueSide::PlanRecords(Reads& reads) {
  const std::vector<DiskFacts>& disks = reads.disks;
  for (size_t d = 0; d < disks.size(); ++d) {
    const int64_t parts = (disks[d].songs + static_cast<int64_t>(Catalogue::kSongsPerRecord) - 1) /
                          static_cast<int64_t>(Catalogue::kSongsPerRecord);
    for (int64_t p = 0; p < parts; ++p) reads.wanted.push_back({d, p});
    reads.diskRecords.push_back(reads.wanted.size());
  }
  reads.pieces.resize(reads.wanted.size());
  reads.records.resize(reads.wanted.size());
  reads.tails.resize(reads.wanted.size());
}

bool CatalogueSide::TakeRecord(std::string_view record, size_t r, Reads& reads) const {
  reads.tails[r] = record.size() >= 4 ? std::string(record.substr(record.size() - 4)) : "";
  if (finder_ != nullptr) return UnpackFound(record, *finder_, reads.pieces[r], reads.records[r]);
  if (reading_ == Reading::kWhole) reads.records[r].assign(record);
  return Unpack(record, reads.pieces[r]);
}

Status CatalogueSide::ReadRecords(Catalogue& reading, Reads& reads, size_t begin, size_t end) const {
  Status failed;
  for (size_t k = begin; k < end && failed.ok() && !reads.moved;) {
    // The run of this disk's parts within the share, in one query.
    size_t last = k;
    while (last + 1 < end && reads.wanted[last + 1].disk == reads.wanted[k].disk) ++last;
    size_t r = k;
    failed = reading.EachRecord(reads.disks[reads.wanted[k].disk].id, reads.wanted[k].part,
                                reads.wanted[last].part + 1, [&](std::string_view record) {
                                  if (r > last) return false;
                                  return TakeRecord(record, r++, reads);
                                });
    k = last + 1;
  }
  return failed;
}

Status CatalogueSide::ReadShare(Catalogue& catalogue, Reads& reads, int readers, int part) const {
  const auto [begin, end] = PartRange(reads.wanted.size(), readers, part);
  Catalogue own;
  Catalogue& reading = part == 0 ? catalogue : own;
  Status failed;
  if (part != 0) failed = own.Open(catalogue.Path());
  if (failed.ok()) failed = reading.BeginRead();
  if (!failed.ok()) return failed;
  std::vector<DiskFacts> now;
  failed = reading.Disks(now);
  if (failed.ok() && !SameDisks(now, reads.disks)) reads.moved = true;
  if (failed.ok()) failed = ReadRecords(reading, reads, begin, end);
  reading.EndRead();
  return failed;
}

Status CatalogueSide::JoinPieces(Catalogue& catalogue, Reads& reads, std::vector<NamedList>& lists,
                                 std::vector<uint64_t>& songs) {
  // Each disk's list in one builder: every piece given its room there in
  // order, then all of them copied there at once, on threads.
  const std::vector<DiskFacts>& disks = reads.disks;
  std::vector<Piece>& pieces = reads.pieces;
  std::vector<EntryListBuilder> wholes(disks.size());
  std::vector<EntryListBuilder::PiecePlace> rooms(pieces.size());
  std::vector<size_t> diskOf(pieces.size());
  std::vector<int64_t> longest(disks.size(), 0);
  size_t allSongs = 0;
  for (const Piece& piece : pieces) allSongs += piece.offsets.size();
  songs.reserve(allSongs);
  for (size_t d = 0, r = 0; d < disks.size(); ++d) {
    size_t bytes = 0, count = 0;
    for (size_t k = r; k < reads.diskRecords[d]; ++k) {
      bytes += pieces[k].entries.Bytes();
      count += pieces[k].entries.size();
    }
    wholes[d].Reserve(bytes, count);
    for (; r < reads.diskRecords[d]; ++r) {
      if (!wholes[d].Place(pieces[r].entries, rooms[r])) return catalogue.DamagedRecord();
      diskOf[r] = d;
      longest[d] = std::max(longest[d], pieces[r].longest);
      for (const uint32_t offset : pieces[r].offsets) songs.push_back(uint64_t{r} << 32 | offset);
    }
  }
  const int fills = std::min<int>(PartsFor(songs.size()), static_cast<int>(std::max<size_t>(pieces.size(), 1)));
  RunParts(fills, [&](int part) {
    const auto [begin, end] = PartRange(pieces.size(), fills, part);
    for (size_t r = begin; r < end; ++r) {
      wholes[diskOf[r]].Fill(rooms[r], pieces[r].entries);
      pieces[r] = Piece();
    }
  });
  for (size_t d = 0; d < disks.size(); ++d) {
    wholes[d].NoteArtistChars(longest[d]);
    NamedList list;
    list.name = disks[d].label;
    list.entries = wholes[d].Finish();
    // As the width line of the list a search of the disk would have saved.
    list.width = static_cast<int32_t>(longest[d]);
    list.path = disks[d].folder;
    lists.push_back(std::move(list));
  }
  return {};
}

Status CatalogueSide::Read(Catalogue& catalogue, bool& changed) {
  Reads reads;
  if (Status status = catalogue.Disks(reads.disks); !status.ok()) return status;
  // The records, read on threads, each with a connection of its own, a
  // share of them each. Each record's songs go into a piece of their disk's
  // list as it is read: their artists and songs, the longest artist, and
  // where each begins; the record itself is kept whole, or only its
  // checksum.
  PlanRecords(reads);
  const int readers = std::clamp<int>(static_cast<int>(reads.wanted.size() / 8), 1, 8);
  std::vector<Status> failures(static_cast<size_t>(readers));
  RunParts(readers, [&](int part) { failures[static_cast<size_t>(part)] = ReadShare(catalogue, reads, readers, part); });
  for (const Status& failed : failures)
    if (!failed.ok()) return failed;
  if (reads.moved) {
    changed = true;
    return {};
  }
  std::vector<NamedList> lists;
  std::vector<uint64_t> songs;
  if (Status status = JoinPieces(catalogue, reads, lists, songs); !status.ok()) return status;
  disks_ = std::move(reads.disks);
  records_ = std::move(reads.records);
  tails_ = std::move(reads.tails);
  parts_.clear();
  for (const Reads::Part& part : reads.wanted) parts_.emplace_back(part.disk, part.part);
  songs_ = std::move(songs);
  side_ = SideLists(std::move(lists));
  return {};
}

std::vector<std::pair<size_t, size_t>> CatalogueSide::WantedByRecord(const std::vector<size_t>& positions) const {
  std::vector<std::pair<size_t, size_t>> wanted;
  for (const size_t position : positions) {
    const size_t r = static_cast<size_t>(songs_[position] >> 32);
    if (r < parts_.size()) wanted.emplace_back(r, position);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  return wanted;
}

bool CatalogueSide::CopySongs(std::string_view record, size_t r, const std::pair<size_t, size_t>* begin,
                              const std::pair<size_t, size_t>* end, std::string& fetched,
                              std::vector<std::pair<size_t, uint64_t>>& moved) const {
  constexpr uint64_t kOffset = 0xffffffffu;
  for (const auto* at = begin; at != end; ++at) {
    const size_t p = at->second;
    const size_t first = songs_[p] & kOffset;
    const bool nextHere = p + 1 < songs_.size() && (songs_[p + 1] >> 32) == r;
    const size_t past = nextHere ? (songs_[p + 1] & kOffset) : record.size() - 4;
    if (first > past || past > record.size() - 4) return false;
    moved.emplace_back(p, fetched.size());
    fetched.append(record.substr(first, past - first));
  }
  return true;
}

Status CatalogueSide::Fetch(Catalogue& catalogue, const std::vector<size_t>& positions) {
  if (reading_ == Reading::kWhole) return {};
  // The songs asked for, by record; each song's bytes run to where the
  // next of its record begins, or to the record's checksum.
  const std::vector<std::pair<size_t, size_t>> wanted = WantedByRecord(positions);
  std::string fetched;
  std::vector<std::pair<size_t, uint64_t>> moved;  // position, where it is now
  for (size_t i = 0; i < wanted.size();) {
    const size_t r = wanted[i].first;
    size_t last = i;
    while (last + 1 < wanted.size() && wanted[last + 1].first == r) ++last;
    const auto& [disk, part] = parts_[r];
    bool same = false;
    if (Status status = catalogue.EachRecord(disks_[disk].id, part, part + 1,
                                             [&](std::string_view record) {
                                               same = record.size() >= 4 && record.substr(record.size() - 4) == tails_[r];
                                               if (!same) return true;
                                               // Room for all, by the first record's bytes a song.
                                               if (fetched.empty())
                                                 fetched.reserve(wanted.size() * (record.size() / Catalogue::kSongsPerRecord + 1) * 5 / 4);
                                               return CopySongs(record, r, wanted.data() + i, wanted.data() + last + 1, fetched, moved);
                                             });
        !status.ok())
      return status;
    // Its checksum tells whether it is still the record the side was made of.
    if (!same) return {catalogue.Path() + ": the catalogue changed while it was read; try again"};
    i = last + 1;
  }
  if (moved.empty()) return {};
  // The songs fetched make a record of their own, after those read.
  fetched.append(4, '\0');
  const uint64_t index = records_.size();
  records_.push_back(std::move(fetched));
  for (const auto& [p, offset] : moved) songs_[p] = index << 32 | offset;
  return {};
}

PackedSong CatalogueSide::SongAt(size_t position) const {
  const uint64_t at = songs_[position];
  return PackedSongAt(records_[static_cast<size_t>(at >> 32)], static_cast<uint32_t>(at & 0xffffffffu));
}

std::string CatalogueSide::RecordsText(ExportFormat format, const std::vector<size_t>& positions) const {
  std::vector<std::string> paths, formats;
  std::vector<PropertiesView> properties;
  paths.reserve(positions.size());
  formats.reserve(positions.size());
  properties.reserve(positions.size());
  for (const size_t position : positions) {
    paths.push_back(SongPath(DiskAt(position), SongAt(position)));
    formats.push_back(AudioFormatOf(paths.back()));
    properties.push_back(SongAt(position).properties);
  }
  std::vector<SongRecord> records;
  records.reserve(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const PackedSong song = SongAt(positions[i]);
    SongRecord record = ListRecord(song.artist, song.song);
    record.bytes = song.identity.size;
    record.path = paths[i];
    record.format = formats[i];
    record.list = DiskAt(positions[i]).label;
    record.properties = &properties[i];
    records.push_back(record);
  }
  return ExportText(format, records, true, true, true, true);
}

int CatalogueSide::WriteAll(ExportFormat format, const std::function<int(std::string_view bytes)>& write) const {
  const RecordSource source{size(), [this](size_t begin, size_t end, const RecordFn& fn) {
                              std::string path, audioFormat;
                              for (size_t p = begin; p < end; ++p) {
                                const PackedSong song = SongAt(p);
                                const DiskFacts& disk = DiskAt(p);
                                path = SongPath(disk, song);
                                audioFormat = AudioFormatOf(path);
                                const PropertiesView properties = song.properties;
                                SongRecord record = ListRecord(song.artist, song.song);
                                record.bytes = song.identity.size;
                                record.path = path;
                                record.format = audioFormat;
                                record.list = disk.label;
                                record.properties = &properties;
                                fn(record);
                              }
                            }};
  return WriteExport(format, source, true, true, true, true, write);
}

}  // namespace tunevault
