// Find over list files as they are read: for every shape of list the reader
// knows (saved lists with and without a tag, a UTF-8 mark, other line ends,
// long lines, plain lists, playlists, exports, UTF-16), the side made holds
// exactly what find finds in the side the lists read whole make, list by
// list, with the same names, widths, paths and skipped lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "compare/findinlists.h"
#include "compare/findsongs.h"
#include "compare/readsidelists.h"
#include "compare/sidelisttext.h"
#include "listfile/songlist.h"
#include "table/songtable.h"
#include "tests/filebytes.h"

namespace tunevault {
namespace {

class Folder {
 public:
  Folder() {
    char dir[] = "/tmp/tunevault-findinlists-XXXXXX";
    path_ = ::mkdtemp(dir);
  }
  ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The entries of a side with their lists, as "artist/song@list".
std::vector<std::string> Listed(const SideLists& side, const std::vector<size_t>& positions) {
  std::vector<std::string> out;
  for (const size_t i : positions)
    out.push_back(std::string(side[i].artist) + "/" + std::string(side[i].song) + "@" +
                  std::string(side.ListNameAt(i)));
  return out;
}

std::vector<size_t> All(const SideLists& side) {
  std::vector<size_t> all(side.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// FindInLists over `paths` against find in the lists read whole.
void ExpectFindsAsInWholeLists(const std::vector<std::string>& paths, const std::string& text) {
  SCOPED_TRACE("find '" + text + "'");
  SideLists whole;
  std::string failed;
  ASSERT_TRUE(ReadSideLists(paths, whole, failed).ok()) << failed;
  SideLists found;
  ASSERT_TRUE(FindInLists(paths, text, found, failed).ok()) << failed;
  const std::vector<size_t> positions = FindSongs(whole, text);
  EXPECT_EQ(Listed(found, All(found)), Listed(whole, positions));
  // The sizes an export gives go with the entries found.
  const auto factsAt = [](const SideLists& side, size_t position, size_t& index) {
    const size_t list = side.ListAt(position);
    index = position;
    for (size_t l = 0; l < list; ++l) index -= side.Lists()[l].entries.size();
    return side.Lists()[list].facts.get();
  };
  for (size_t i = 0; i < found.size() && i < positions.size(); ++i) {
    size_t a = 0, b = 0;
    const EntryFacts* mine = factsAt(found, i, a);
    const EntryFacts* theirs = factsAt(whole, positions[i], b);
    ASSERT_EQ(mine != nullptr, theirs != nullptr) << i;
    if (mine != nullptr) {
      ASSERT_LT(a, mine->size());
      EXPECT_EQ(mine->bytes[a], theirs->bytes[b]) << i;
    }
  }
  ASSERT_EQ(found.ListCount(), whole.ListCount());
  for (size_t l = 0; l < whole.ListCount(); ++l) {
    const NamedList &a = found.Lists()[l], &b = whole.Lists()[l];
    EXPECT_EQ(a.name, b.name) << l;
    EXPECT_EQ(a.width, b.width) << l;
    EXPECT_EQ(a.path, b.path) << l;
    EXPECT_EQ(a.skippedLines, b.skippedLines) << l;
  }
}

const std::vector<std::string> kTexts = {"",      "a",     "the",   "bjork", "BJÖRK joga", "ac dc", "help beatles",
                                         "s o s", "disk",  "1",     "zzzz",  "日本",        "!!!",   "e i"};

TEST(FindInLists, EveryShapeOfListFindsAsReadWhole) {
  std::vector<std::string> shapes;
  for (const char* name : {"songs.txt", "utf8-bom.txt", "nofooter-savelist.txt", "nofooter-compare.txt", "plain.txt",
                           "plain-mail.txt", "plain-mp3.txt", "playlist.m3u", "playlist.m3u8", "tabs.txt",
                           "export.tsv", "export.csv", "export.json", "utf16le.txt", "utf16be.txt",
                           "utf16le-damaged.txt", "utf16be-plain-damaged.txt"})
    shapes.push_back(std::string(TUNEVAULT_SHAPES_DIR) + "/" + name);
  for (const std::string& text : kTexts) {
    for (const std::string& shape : shapes) ExpectFindsAsInWholeLists({shape}, text);
    ExpectFindsAsInWholeLists(shapes, text);
  }
}

TEST(FindInLists, SavedListsFindAsReadWhole) {
  Folder folder;
  std::mt19937 random(5);
  const std::vector<std::string> artists = {"Abba", "The Beatles", "Björk", "AC/DC", "Sigur Rós", "!!!", "Ærø",
                                            "日本", "Caf\xe9", "Straße", std::string(400, 'L'), ""};
  const std::vector<std::string> songs = {"SOS",  "Help!", "Jóga", "T.N.T.", "Hoppípolla", "Heart",
                                          "e\xcc\x81t\xc3\xa9", "歌", "\xff", "a  b", ""};
  std::vector<std::string> paths;
  for (int l = 0; l < 6; ++l) {
    SongTable table(2);
    const int count = l == 5 ? 0 : 1 + static_cast<int>(random() % 3000);
    for (int row = 1; row <= count; ++row) {
      table.SetCellText(0, row, artists[random() % artists.size()] + " ");
      table.SetCellText(1, row, " " + songs[random() % songs.size()]);
    }
    paths.push_back(folder / ("disk" + std::to_string(l) + ".txt"));
    int width = 0;
    ASSERT_TRUE(WriteSongList(paths.back(), table, count, l % 2 == 0 ? "Disk " + std::to_string(l) : "", width).ok());
  }
  // Line ends of other kinds, and a UTF-8 mark.
  std::string text = ReadWholeFile(paths[0]);
  std::string lf;
  for (const char c : text)
    if (c != '\r') lf += c;
  paths.push_back(folder / "lf.txt");
  WriteWholeFile(paths.back(), lf);
  paths.push_back(folder / "marked.txt");
  WriteWholeFile(paths.back(), "\xEF\xBB\xBF" + text);
  // A side of several lists saved as one, each line with its own list's
  // tag, and a list whose first song only looks as if it held one.
  const SideLists side({{"Disk A", EntryList({{"Abba ", "SOS"}, {"Björk ", "Jóga"}, {"AC/DC ", "T.N.T."}}), 8},
                        {"Disk B", EntryList({{"Abba ", "Waterloo"}, {"Queen ", "Innuendo"}}), 8}});
  paths.push_back(folder / "side.txt");
  ASSERT_TRUE(WriteSideList(paths.back(), side, side.Width()).ok());
  SongList tagged;
  ASSERT_TRUE(ReadSongList(paths.back(), tagged).ok());
  ASSERT_EQ(tagged.listNames.size(), 2u);
  SongTable looks(2);
  looks.SetCellText(0, 1, "Abba ");
  looks.SetCellText(1, 1, " SOS  Cd1");
  looks.SetCellText(0, 2, "Björk ");
  looks.SetCellText(1, 2, " Jóga");
  paths.push_back(folder / "looks.txt");
  int width = 0;
  ASSERT_TRUE(WriteSongList(paths.back(), looks, 2, "", width).ok());
  for (const std::string& find : kTexts) {
    for (const std::string& path : paths) ExpectFindsAsInWholeLists({path}, find);
    ExpectFindsAsInWholeLists(paths, find);
  }
}

TEST(FindInLists, AListThatCannotBeReadFailsAsReadingItWhole) {
  Folder folder;
  WriteWholeFile(folder / "one.txt", "Abba - SOS\n");
  const std::vector<std::string> paths = {folder / "one.txt", folder / "missing.txt"};
  SideLists whole, found;
  std::string failedWhole, failedFound;
  const Status a = ReadSideLists(paths, whole, failedWhole);
  const Status b = FindInLists(paths, "abba", found, failedFound);
  EXPECT_FALSE(b.ok());
  EXPECT_EQ(b.message, a.message);
  EXPECT_EQ(failedFound, failedWhole);
}

}  // namespace
}  // namespace tunevault
