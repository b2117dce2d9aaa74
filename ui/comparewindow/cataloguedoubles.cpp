/*
 * Turns the doubles found in a side into table rows with full paths, and holds the replaceable
 * hooks for questions and desktop actions. A double is a position in the lists as they stand now,
 * which a compare may have shortened; KeptPositions leads from there back to the catalogue, where
 * the disk and path are looked up.
 */
#include "ui/comparewindow/cataloguedoubles.h"

#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

#include "catalogue/givesongs.h"

namespace {

DoublesHooks DefaultHooks() {
  DoublesHooks hooks;
  hooks.confirm = [](QWidget* owner, const QString& question) {
    return QMessageBox::question(owner, "Tunevault", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  };
  hooks.trash = [](const QString& path) { return QFile::moveToTrash(path); };
  hooks.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  return hooks;
}

}  // namespace

DoublesHooks& CatalogueDoublesHooks() {
  // Made at the first call and returned by reference, so a replaced hook stays in force for later
  // calls.
  static DoublesHooks hooks = DefaultHooks();
  return hooks;
}

tunevault::TextTable CatalogueDoublesTable(const tunevault::CatalogueSide& catalogue, const tunevault::SideLists& lists,
                                           const tunevault::Doubles& doubles, std::vector<size_t>& positions) {
  const std::vector<size_t> kept = tunevault::KeptPositions(catalogue.Side(), lists);
  tunevault::TextTable table({"Artist/Group", "Songname", "Location", "Path"});
  positions.clear();
  for (const size_t position : doubles.positions) {
    // If the lists still hold catalogue songs 0, 2 and 5, position 1 gives 2 here: the entry is
    // read at 1, its path at 2.
    const size_t at = kept[position];
    const tunevault::EntryView entry = lists[position];
    const std::string path = tunevault::SongPath(catalogue.DiskAt(at), catalogue.SongAt(at));
    table.AddRow({entry.artist, entry.song, lists.ListNameAt(position), path});
    positions.push_back(at);
  }
  return table;
}
