#include "scan/nothingfound.h"

#include <vector>

#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"
#include "scan/search.h"
#include "table/maintablestate.h"

namespace tunevault {

namespace {

// Takes no row: the first file found is all that is asked, and it ends the
// search.
class FirstFile final : public SongRowSink {
 public:
  explicit FirstFile(std::atomic<bool>& found) : found_(found) {}
  void AddRow(const FoundSong&) override { found_ = true; }

 private:
  std::atomic<bool>& found_;
};

}  // namespace

NothingFound WhyNothingFound(const std::string& folder, bool subdirs, bool allAudio, const std::atomic<bool>* stop) {
  NothingFound why;
  std::string path = folder;
  EnsureTrailingSeparator(path);
  if (!subdirs) {
    std::vector<std::string> subfolders;
    why.subfolders = ScanFolder(path, &subfolders, nullptr) && !subfolders.empty();
  }
  if (!allAudio) {
    // Stops as soon as a file is found, or when the caller stops it.
    std::atomic<bool> found{false};
    std::atomic<bool> ended{false};
    FirstFile sink(found);
    SearchOptions options;
    options.subdirs = subdirs;
    options.files = SongFiles::kAllAudio;
    options.stop = &ended;
    options.progress = [&](const SearchProgress&) {
      if (found || (stop != nullptr && *stop)) ended = true;
    };
    std::vector<std::string> queue;
    MainTableState state;
    std::string current = path;
    SearchFolders(current, queue, sink, state, options);
    // Every file the search lists then is an audio file of another format:
    // the MP3 files among them were there for the search that found none.
    why.otherAudio = found && (stop == nullptr || !*stop);
  }
  return why;
}

}  // namespace tunevault
