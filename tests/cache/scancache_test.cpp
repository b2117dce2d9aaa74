// The scan cache on real SQLite files: an unchanged tree opens no file, a
// changed one gives what an empty cache gives, and a damaged, unwritable or
// shared cache never changes what a search finds.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cache/scancache.h"
#include "scan/search.h"
#include "table/songtable.h"
#include "tags/songtags.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/taggedmp3.h"

namespace {

using tunevault::ScanCache;

// The rows of a tags search of `folder` with sub-folders, each as
// "artist|song|size|path", their audio properties as "codec kbit/s ms album
// track problem", and how many files the reader opened.
struct Searched {
  std::vector<std::string> rows;
  std::vector<std::string> properties;
  int opened = 0;
};

// The cache is the caller's: the search is handed a pointer that owns
// nothing, and the caller saves it.
Searched Search(const std::string& folder, ScanCache* cache) {
  std::atomic<int> opened{0};
  tunevault::SearchOptions options;
  options.subdirs = true;
  if (cache != nullptr) options.namesCache = std::shared_ptr<ScanCache>(cache, [](ScanCache*) {});
  options.songNames = [&opened](int dirfd, const char* name, std::string& artist, std::string& title, int64_t* bytes,
                                tunevault::AudioProperties* properties) {
    ++opened;
    return tunevault::ReadSongTags(dirfd, name, artist, title, bytes, properties);
  };
  tunevault::SongTable table(4);
  struct Rows final : tunevault::SongRowSink {
    explicit Rows(tunevault::SongTable& into) : table(into) {}
    void AddRow(const tunevault::FoundSong& song) override {
      table.AddRow(song);
      const tunevault::AudioProperties* p = song.properties;
      properties.push_back(p == nullptr ? "none"
                                        : std::string(tunevault::AudioCodecName(p->codec)) + " " +
                                              std::to_string(p->bitrate) + " " + std::to_string(p->durationMs) + " " +
                                              p->album + " " + std::to_string(p->track) + " " + p->problem);
    }
    tunevault::TableRows table;
    std::vector<std::string> properties;
  } rows(table);
  tunevault::MainTableState state;
  std::vector<std::string> queue;
  std::string current = folder;
  tunevault::SearchFolders(current, queue, rows, state, options);
  Searched searched;
  for (int row = 1; row <= state.songCount; ++row)
    searched.rows.push_back(table.CellText(0, row) + "|" + table.CellText(1, row) + "|" + table.CellText(2, row) + "|" +
                            table.CellText(3, row));
  searched.properties = std::move(rows.properties);
  searched.opened = opened.load();
  return searched;
}

class ScanCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    music_ = tree_.Folder("music");
    for (int album = 0; album < 3; ++album) {
      for (int track = 0; track < 4; ++track) {
        const std::string path = Mp3(album, track);
        taggedmp3::WriteMp3(path);
        taggedmp3::TagId3v1(path, ("Band " + std::to_string(album)).c_str(), ("Tune " + std::to_string(track)).c_str());
      }
    }
    tree_.File("music/untagged - name.mp3", 100);
    Settle();
    cachePath_ = tree_.Path("cache/tunevault/scan-cache.sqlite");
  }

  std::string Mp3(int album, int track) const {
    tree_.Folder("music/album " + std::to_string(album));
    return music_ + "album " + std::to_string(album) + "/track " + std::to_string(track) + ".mp3";
  }

  // The cache keeps no file changed a moment before a search begins.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

  Searched CachedSearch() {
    ScanCache cache(cachePath_, music_, true);
    Searched searched = Search(music_, &cache);
    warning_ = cache.Warning();
    return searched;
  }

  FixtureTree tree_;
  std::string music_;
  std::string cachePath_;
  std::string warning_;
};

TEST_F(ScanCacheTest, AnUnchangedTreeOpensNoFile) {
  const Searched uncached = Search(music_, nullptr);
  ASSERT_EQ(uncached.rows.size(), 13u);
  EXPECT_EQ(uncached.properties[0].substr(0, 4), "mp3 ");
  const Searched first = CachedSearch();
  EXPECT_EQ(first.rows, uncached.rows);
  EXPECT_EQ(first.opened, 13);
  const Searched second = CachedSearch();
  EXPECT_EQ(second.rows, uncached.rows);
  EXPECT_EQ(second.opened, 0);
  // The audio properties come back from the cache with the names.
  EXPECT_EQ(second.properties, uncached.properties);
  EXPECT_TRUE(warning_.empty());
  // The same from another working folder, the start folder given relative.
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(::chdir(tree_.root().c_str()), 0);
  ScanCache relative(cachePath_, "music", true);
  const Searched fromHere = Search("music", &relative);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(fromHere.opened, 0);
  EXPECT_EQ(fromHere.rows.size(), 13u);
}

TEST_F(ScanCacheTest, EditedFilesAreReadAgainAndGiveWhatAnEmptyCacheGives) {
  CachedSearch();
  // Tags rewritten in place, with the size and the modification time kept.
  const std::string edited = Mp3(0, 1);
  struct stat before{};
  ASSERT_EQ(::stat(edited.c_str(), &before), 0);
  taggedmp3::TagId3v1(edited, "Other Band", "Other Tune");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, edited.c_str(), times, 0), 0);
  struct stat after{};
  ASSERT_EQ(::stat(edited.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  // One added, one removed, one renamed within its folder, one moved to
  // another folder.
  const std::string added = Mp3(2, 9);
  taggedmp3::WriteMp3(added);
  taggedmp3::TagId3v1(added, "New Band", "New Tune");
  ASSERT_EQ(::unlink(Mp3(1, 0).c_str()), 0);
  ASSERT_EQ(::rename(Mp3(1, 1).c_str(), (music_ + "album 1/renamed.mp3").c_str()), 0);
  ASSERT_EQ(::rename(Mp3(1, 2).c_str(), (music_ + "album 2/moved.mp3").c_str()), 0);
  Settle();

  const Searched cached = CachedSearch();
  const Searched uncached = Search(music_, nullptr);
  EXPECT_EQ(cached.rows, uncached.rows);
  EXPECT_NE(std::find(cached.rows.begin(), cached.rows.end(),
                      "Other Band | Other Tune|0.00 Mb|" + edited),
            cached.rows.end());
  EXPECT_EQ(cached.opened, 4);  // edited, added, renamed, moved
  EXPECT_EQ(CachedSearch().opened, 0);
  // A folder removed whole is forgotten, and the tree still reads the same.
  std::filesystem::remove_all(music_ + "album 0");
  const Searched without = CachedSearch();
  EXPECT_EQ(without.rows, Search(music_, nullptr).rows);
  EXPECT_EQ(without.opened, 0);
}

// A folder of more files than one searching thread sizes alone, whose
// record is looked in by several threads at once.
TEST_F(ScanCacheTest, AFolderOfManyFilesIsFoundWholeAndKeepsWhatDidNotChange) {
  const std::string many = tree_.Folder("music/many");
  for (int i = 0; i < 150; ++i) {
    const std::string path = many + "file " + std::to_string(i) + ".mp3";
    taggedmp3::WriteMp3(path);
    taggedmp3::TagId3v1(path, "Many", ("Tune " + std::to_string(i)).c_str());
  }
  Settle();
  EXPECT_EQ(CachedSearch().opened, 163);
  EXPECT_EQ(CachedSearch().opened, 0);
  // A file far down the folder's name order retagged, another removed: the
  // others stay found.
  const std::string edited = many + "file 97.mp3";
  taggedmp3::TagId3v1(edited, "Many", "Retagged");
  ASSERT_EQ(::unlink((many + "file 135.mp3").c_str()), 0);
  Settle();
  const Searched cached = CachedSearch();
  EXPECT_EQ(cached.opened, 1);
  EXPECT_EQ(cached.rows, Search(music_, nullptr).rows);
  EXPECT_NE(std::find(cached.rows.begin(), cached.rows.end(), "Many | Retagged|0.00 Mb|" + edited), cached.rows.end());
  EXPECT_EQ(CachedSearch().opened, 0);
}

// Written once the search has begun, however slowly the machine gets to
// the search, the file is as new as a file can be.
TEST_F(ScanCacheTest, AFileChangedAsTheSearchBeginsIsNotKept) {
  {
    ScanCache cache(cachePath_, music_, true);
    taggedmp3::TagId3v1(Mp3(0, 0), "Fresh", "Write");
    EXPECT_EQ(Search(music_, &cache).opened, 13);
  }
  EXPECT_EQ(CachedSearch().opened, 1);
}

TEST_F(ScanCacheTest, AStoppedSearchForgetsNothing) {
  CachedSearch();
  {
    ScanCache cache(cachePath_, music_, true);
    cache.Save(false);  // nothing looked up: as a search stopped at once
  }
  EXPECT_EQ(CachedSearch().opened, 0);
}

// Damage that SQLite sees, and damage inside a record that only its
// checksum tells.
TEST_F(ScanCacheTest, ADamagedCacheIsSetAsideAndMadeAnew) {
  const Searched uncached = Search(music_, nullptr);
  struct Case {
    const char* what;
    void (*damage)(const std::string& path);
  };
  const Case cases[] = {
      {"not a database", [](const std::string& path) { WriteWholeFile(path, std::string(8192, 'x')); }},
      {"a header overwritten",
       [](const std::string& path) {
         std::string bytes = ReadWholeFile(path);
         for (size_t i = 0; i < 100 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
         WriteWholeFile(path, bytes);
       }},
      {"a record's byte changed",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
         // The first letter of an artist kept: 'B' becomes 'C'.
         ASSERT_EQ(sqlite3_exec(db,
                                "UPDATE folders SET record = CAST(replace(CAST(record AS TEXT), 'Band', 'Cand') AS BLOB)",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree_.Path("cache"));
    CachedSearch();
    // Every page of the file itself, its log folded in.
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(cachePath_.c_str(), &db), SQLITE_OK);
      sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    c.damage(cachePath_);
    const Searched damaged = CachedSearch();
    EXPECT_EQ(damaged.rows, uncached.rows);
    EXPECT_FALSE(warning_.empty());
    EXPECT_NE(warning_.find(cachePath_), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(cachePath_ + ".damaged"));
    // The new cache serves the next search.
    const Searched next = CachedSearch();
    EXPECT_EQ(next.rows, uncached.rows);
    EXPECT_EQ(next.opened, 0);
    EXPECT_TRUE(warning_.empty());
  }
}

TEST_F(ScanCacheTest, ACacheThatCannotBeMadeOnlyCostsTime) {
  const Searched uncached = Search(music_, nullptr);
  tree_.File("not a folder", 10);
  for (const std::string& path : {tree_.Path("not a folder/scan-cache.sqlite"), std::string("/proc/no-cache/x.sqlite")}) {
    for (int run = 0; run < 2; ++run) {
      ScanCache cache(path, music_, true);
      const Searched searched = Search(music_, &cache);
      EXPECT_EQ(searched.rows, uncached.rows);
      EXPECT_EQ(searched.opened, 13);
      EXPECT_TRUE(cache.Warning().empty());
    }
  }
}

TEST_F(ScanCacheTest, SearchesAtOnceEachFindWhatIsThere) {
  const Searched uncached = Search(music_, nullptr);
  std::vector<std::thread> searches;
  std::vector<Searched> results(4);
  for (Searched& result : results)
    searches.emplace_back([&] {
      ScanCache cache(cachePath_, music_, true);
      result = Search(music_, &cache);
    });
  for (std::thread& t : searches) t.join();
  for (const Searched& result : results) EXPECT_EQ(result.rows, uncached.rows);
  EXPECT_EQ(CachedSearch().opened, 0);
}

TEST_F(ScanCacheTest, AFileTakesAtMost300Bytes) {
  // A thousand files of the names a collection has, each with an ID3v1
  // tag that gives its artist and title.
  const auto field = [](std::string text, size_t size) {
    text.resize(size, '\0');
    return text;
  };
  for (int i = 0; i < 1000; ++i) {
    const std::string folder = "big/Artist Name " + std::to_string(i / 10) + "/Album Title";
    tree_.Folder(folder);
    const std::string title = "A Song Title Of Some Length " + std::to_string(i);
    WriteWholeFile(tree_.Path(folder + "/" + std::to_string(i % 10 + 1) + " - Artist Name - " + title + ".mp3"),
                   taggedmp3::Frames(2) + "TAG" + field(title, 30) + field("Artist Name", 30) + field("Album", 30) +
                       "1999" + field("", 30) + std::string(1, '\x0c'));
  }
  Settle();
  const std::string big = tree_.Path("big/");
  ScanCache cache(cachePath_, big, true);
  Search(big, &cache);
  EXPECT_EQ(cache.Kept(), 1000u);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(cachePath_.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); VACUUM", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const auto bytes = std::filesystem::file_size(cachePath_);
  EXPECT_LE(bytes, 300u * 1000u) << bytes << " bytes";
  std::printf("the cache holds %zu bytes a file\n", static_cast<size_t>(bytes / 1000));
}

}  // namespace
