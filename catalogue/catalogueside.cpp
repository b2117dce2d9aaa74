#include "catalogue/catalogueside.h"

#include "base/utf8chars.h"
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

Status CatalogueSide::Open(Catalogue& catalogue) {
  std::vector<DiskFacts> disks;
  if (Status status = catalogue.Disks(disks); !status.ok()) return status;
  std::vector<std::vector<CatalogueSong>> songs(disks.size());
  std::vector<NamedList> lists;
  std::vector<size_t> firsts;
  size_t position = 0;
  for (size_t d = 0; d < disks.size(); ++d) {
    if (Status status = catalogue.Songs(disks[d].id, songs[d]); !status.ok()) return status;
    lists.push_back(DiskList(disks[d], songs[d]));
    firsts.push_back(position);
    position += songs[d].size();
  }
  disks_ = std::move(disks);
  songs_ = std::move(songs);
  firsts_ = std::move(firsts);
  side_ = SideLists(std::move(lists));
  return {};
}

const CatalogueSong& CatalogueSide::SongAt(size_t position) const {
  const size_t list = side_.ListAt(position);
  return songs_[list][position - firsts_[list]];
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
    properties.push_back(ViewOf(SongAt(position).properties));
  }
  std::vector<SongRecord> records;
  records.reserve(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const CatalogueSong& song = SongAt(positions[i]);
    SongRecord record = ListRecord(song.artist, song.song);
    record.bytes = song.Bytes();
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
                                const CatalogueSong& song = SongAt(p);
                                const DiskFacts& disk = DiskAt(p);
                                path = SongPath(disk, song);
                                audioFormat = AudioFormatOf(path);
                                const PropertiesView properties = ViewOf(song.properties);
                                SongRecord record = ListRecord(song.artist, song.song);
                                record.bytes = song.Bytes();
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
