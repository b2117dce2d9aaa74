/*
 * Looks for a text in list files one after another, keeping only the entries found. ScanSongList
 * either filters a file's entries as it reads, through the screen and the finder, or hands the
 * list back whole for AddFoundLists to filter. Both ways append to one vector in path order, and
 * it becomes the result only after the last file, so a failure leaves the caller's side as it was.
 */
#include "compare/findinlists.h"

#include <memory>
#include <utility>

#include "compare/findsongs.h"
#include "compare/listname.h"
#include "compare/readsidelists.h"
#include "compare/songfinder.h"
#include "listfile/savedlist.h"
#include "text/loosescreen.h"

namespace tunevault {
namespace {

// The lists of a list read whole, each with only the entries found.
void AddFoundLists(const std::string& path, SongList& whole, std::string_view text, std::vector<NamedList>& lists) {
  std::vector<NamedList> all;
  AddSideLists(path, whole, all);
  for (NamedList& list : all) {
    std::vector<bool> keep(list.entries.size());
    // FindSongs counts positions across a whole side, so each list gets a side of its own:
    // position 2 is then bit 2 of keep.
    const SideLists one({list});
    for (const size_t position : FindSongs(one, text)) keep[position] = true;
    list.entries = list.entries.Kept(keep);
    if (list.facts != nullptr) list.facts = std::make_shared<const EntryFacts>(list.facts->Kept(keep));
    lists.push_back(std::move(list));
  }
}

}  // namespace

Status FindInLists(const std::vector<std::string>& paths, std::string_view text, SideLists& found,
                   std::string& failed) {
  // The screen first, then the words.
  const SongFinder finder(text);
  const LooseScreen screen(finder.Query());
  const EntryKeep keeps = [&finder](EntryView entry) { return finder.Finds(entry); };
  std::vector<NamedList> lists;
  lists.reserve(paths.size());
  for (const std::string& path : paths) {
    ScannedList scanned;
    SongList whole;
    bool wasScanned = false;
    if (const Status status = ScanSongList(path, screen, keeps, scanned, whole, wasScanned); !status.ok()) {
      failed = path;
      return status;
    }
    if (!wasScanned) {
      AddFoundLists(path, whole, text, lists);
      continue;
    }
    // The list's name is found from its first entry, as for the list read
    // whole.
    SongList named;
    named.width = scanned.width;
    if (scanned.first) named.entries = EntryList({*scanned.first});
    lists.push_back({ListName(path, named), std::move(scanned.kept), scanned.width, path, 0});
  }
  found = SideLists(std::move(lists));
  return {};
}

}  // namespace tunevault
