/*
 * Reads files in path order and turns each into one or more named lists, which together become one
 * side. A file that names its lists is split by them; any other gives a single list. Entries are
 * moved out where a file stays whole, so its SongList is spent afterwards.
 */
#include "compare/readsidelists.h"

#include <utility>

#include "compare/listname.h"
#include "listfile/entrylistbuilder.h"

namespace tunevault {
namespace {

// The lists an export's records name, each of its own entries in their
// order; an empty name is the file's.
void AddNamedLists(const std::string& path, SongList& list, std::vector<NamedList>& lists) {
  const auto nameOf = [&path](const std::string& name) {
    return name.empty() ? std::string(FileNameOf(path)) : name;
  };
  if (list.listOf.empty()) {
    lists.push_back({nameOf(list.listNames.front()), std::move(list.entries), list.width, path, list.skippedLines,
                     list.facts});
    return;
  }
  std::vector<EntryListBuilder> parts(list.listNames.size());
  size_t i = 0;
  for (const EntryView entry : list.entries) {
    // Each number in listOf must be below the count of listNames, and listOf needs one for every
    // entry.
    EntryListBuilder& part = parts[list.listOf[i++]];
    part.Add(entry.artist, entry.song);
    part.NoteArtistChars(list.entries.LongestArtist());
  }
  for (size_t p = 0; p < parts.size(); ++p) {
    std::shared_ptr<const EntryFacts> facts;
    if (list.facts != nullptr) {
      std::vector<bool> flags(list.listOf.size());
      // With listOf 0, 1, 0 the flags for p = 0 are true, false, true.
      for (size_t e = 0; e < flags.size(); ++e) flags[e] = list.listOf[e] == p;
      facts = std::make_shared<const EntryFacts>(list.facts->Kept(flags));
    }
    // Only the first part carries the file's skipped lines, so a sum over the parts counts them
    // once.
    lists.push_back({nameOf(list.listNames[p]), parts[p].Finish(), list.width, path, p == 0 ? list.skippedLines : 0,
                     std::move(facts)});
  }
}

}  // namespace

void AddSideLists(const std::string& path, SongList& list, std::vector<NamedList>& lists) {
  if (!list.listNames.empty()) {
    AddNamedLists(path, list, lists);
    return;
  }
  // The name is made first, while the list still has its entries.
  std::string name = ListName(path, list);
  lists.push_back({std::move(name), std::move(list.entries), list.width, path, list.skippedLines, list.facts});
}

Status ReadSideLists(const std::vector<std::string>& paths, SideLists& side, std::string& failed) {
  std::vector<NamedList> lists;
  lists.reserve(paths.size());
  for (const std::string& path : paths) {
    SongList list;
    const Status status = ReadSongList(path, list);
    if (!status.ok()) {
      failed = path;
      return status;
    }
    AddSideLists(path, list, lists);
  }
  // Assigned only once every file is read, so a failure leaves side as it was.
  side = SideLists(std::move(lists));
  return {};
}

}  // namespace tunevault
