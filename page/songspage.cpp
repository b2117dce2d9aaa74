#include "page/songspage.h"

#include <string>

#include "listfile/songexport.h"
#include "text/megabytetext.h"

namespace tunevault {

PageContent SongsPage(const MainList& list, std::string_view tag) {
  // The table holds the size as its text ("3.52 Mb"), which the page shows
  // as it is and sorts by its number.
  std::string tsv = tag.empty() ? "artist\tsong\tsize\n" : "artist\tsong\tlist\tsize\n";
  const CellTexts& cells = list.Cells();
  for (int row = 1; row <= list.SongCount(); ++row) {
    const SongRecord record = SearchRecord(cells.Cell(0, row), cells.Cell(1, row), 0, {});
    AppendTsvText(tsv, record.artist);
    tsv += '\t';
    AppendTsvText(tsv, record.song);
    tsv += '\t';
    if (!tag.empty()) {
      AppendTsvText(tsv, tag);
      tsv += '\t';
    }
    AppendTsvText(tsv, cells.Cell(2, row));
    tsv += '\n';
  }
  return {"Songs", std::to_string(list.SongCount()) + " files, " + MegabyteText(list.TotalBytes()), {{"", tsv}}};
}

}  // namespace tunevault
