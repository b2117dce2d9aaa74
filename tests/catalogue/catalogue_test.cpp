// The catalogue on real SQLite files: what is kept reads back, a damaged
// or foreign file is named and left as it is, a rescan killed at any moment
// leaves the old songs or the new ones, and two programs wait for each
// other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogueside.h"
#include "compare/findsongs.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"

namespace {

using tunevault::Catalogue;
using tunevault::CatalogueSong;
using tunevault::DiskFacts;
using tunevault::Status;

std::vector<CatalogueSong> MadeSongs(size_t count, const std::string& word) {
  std::vector<CatalogueSong> songs(count);
  for (size_t i = 0; i < count; ++i) {
    songs[i].path = "Artist " + std::to_string(i % 50) + "/" + word + " " + std::to_string(i) + ".mp3";
    songs[i].artist = "Artist " + std::to_string(i % 50) + " ";
    songs[i].song = word + " " + std::to_string(i);
    songs[i].named = i % 2 == 0;
    songs[i].identity = {7, 1000 + i, static_cast<int64_t>(i * 1000), 1234567890123456789, -5};
    songs[i].properties.codec = tunevault::AudioCodec::kFlac;
    songs[i].properties.lossless = true;
    songs[i].properties.durationMs = 180000;
    songs[i].properties.album = "Album \xff";
  }
  return songs;
}

DiskFacts Disk(const std::string& label) {
  DiskFacts disk;
  disk.label = label;
  disk.uuid = "1234-ABCD";
  disk.folder = "/media/" + label;
  disk.capacity = 1000;
  disk.free = 10;
  disk.scanned = 1700000000;
  return disk;
}

// Folds the log into the file, as a file copied or mailed would hold it.
void Checkpoint(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

std::string IntegrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return "cannot open";
  sqlite3_exec(
      db, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] != nullptr ? values[0] : "";
        return 0;
      },
      &answer, nullptr);
  sqlite3_close(db);
  return answer;
}

class CatalogueTest : public ::testing::Test {
 protected:
  std::string Path() const { return tree_.Path("data/tunevault/catalogue.sqlite"); }
  FixtureTree tree_;
};

TEST_F(CatalogueTest, DisksAndSongsReadBackAsKept) {
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Open(Path()).ok());
  DiskFacts one = Disk("Disk 1"), two = Disk("Disk 2");
  const std::vector<CatalogueSong> songs = MadeSongs(Catalogue::kSongsPerRecord * 2 + 7, "Song");
  one.songs = static_cast<int64_t>(songs.size());
  ASSERT_TRUE(catalogue.AddDisk(one, songs).ok());
  ASSERT_TRUE(catalogue.AddDisk(two, {}).ok());
  DiskFacts again = Disk("Disk 1");
  EXPECT_EQ(catalogue.AddDisk(again, {}).message, "a disk labelled 'Disk 1' is in the catalogue already");

  Catalogue reopened;
  ASSERT_TRUE(reopened.Open(Path()).ok());
  std::vector<DiskFacts> disks;
  ASSERT_TRUE(reopened.Disks(disks).ok());
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].label, "Disk 1");
  EXPECT_EQ(disks[0].uuid, "1234-ABCD");
  EXPECT_EQ(disks[0].songs, static_cast<int64_t>(songs.size()));
  std::vector<CatalogueSong> read;
  ASSERT_TRUE(reopened.Songs(disks[0].id, read).ok());
  EXPECT_EQ(read, songs);

  const std::vector<CatalogueSong> fewer = MadeSongs(3, "Other");
  DiskFacts changed = disks[0];
  changed.songs = 3;
  ASSERT_TRUE(reopened.ReplaceSongs(changed, fewer).ok());
  ASSERT_TRUE(reopened.Songs(disks[0].id, read).ok());
  EXPECT_EQ(read, fewer);
  ASSERT_TRUE(reopened.RemoveDisk(disks[0].id).ok());
  ASSERT_TRUE(reopened.Disks(disks).ok());
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].label, "Disk 2");
  EXPECT_EQ(IntegrityOf(Path()), "ok");
}

// The whole catalogue as a side read for its names alone gives the same
// entries as one read whole, and the songs fetched afterwards (the first
// and last of a record, one of another disk, one asked for twice) are the
// songs a whole read gives; a record rewritten since the side was read is
// refused, never mixed in.
TEST_F(CatalogueTest, ASideReadForItsNamesFetchesTheSongsAWholeReadGives) {
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Open(Path()).ok());
  DiskFacts one = Disk("Disk 1"), two = Disk("Disk 2");
  const std::vector<CatalogueSong> songs = MadeSongs(Catalogue::kSongsPerRecord * 2 + 7, "Song");
  one.songs = static_cast<int64_t>(songs.size());
  two.songs = 5;
  ASSERT_TRUE(catalogue.AddDisk(one, songs).ok());
  ASSERT_TRUE(catalogue.AddDisk(two, MadeSongs(5, "Tune")).ok());

  tunevault::CatalogueSide whole, names;
  ASSERT_TRUE(whole.Open(catalogue).ok());
  ASSERT_TRUE(names.Open(catalogue, tunevault::CatalogueSide::Reading::kNames).ok());
  ASSERT_EQ(names.size(), songs.size() + 5);
  ASSERT_EQ(names.Side().ListCount(), 2u);
  for (size_t list = 0; list < 2; ++list) {
    EXPECT_EQ(names.Side().Lists()[list].name, whole.Side().Lists()[list].name);
    EXPECT_TRUE(names.Side().Lists()[list].entries == whole.Side().Lists()[list].entries);
  }
  const size_t record = Catalogue::kSongsPerRecord;
  const std::vector<size_t> asked{0, record - 1, record, songs.size() - 1, songs.size() + 4, record};
  ASSERT_TRUE(names.Fetch(catalogue, asked).ok());
  for (const size_t p : asked) {
    SCOPED_TRACE(p);
    EXPECT_EQ(names.SongAt(p).Copy(), whole.SongAt(p).Copy());
    EXPECT_EQ(names.DiskAt(p).label, whole.DiskAt(p).label);
  }

  DiskFacts rescanned = names.Disks()[0];
  rescanned.scanned += 60;
  ASSERT_TRUE(catalogue.ReplaceSongs(rescanned, MadeSongs(songs.size(), "Other")).ok());
  EXPECT_NE(names.Fetch(catalogue, {record + 1}).message.find("the catalogue changed while it was read"),
            std::string::npos);
  EXPECT_EQ(names.SongAt(0).Copy(), whole.SongAt(0).Copy());  // what was fetched stays
}

// A side of only the songs a text finds holds, disk by disk and in order,
// the songs a find over the whole side finds, with the same fields: found
// at the start, middle and end of a record, on both disks, or none.
TEST_F(CatalogueTest, ASideOfTheSongsFoundHoldsWhatAFindOverTheWholeSideFinds) {
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Open(Path()).ok());
  DiskFacts one = Disk("Disk 1"), two = Disk("Disk 2");
  const std::vector<CatalogueSong> songs = MadeSongs(Catalogue::kSongsPerRecord + 9, "Song");
  one.songs = static_cast<int64_t>(songs.size());
  two.songs = 60;
  ASSERT_TRUE(catalogue.AddDisk(one, songs).ok());
  ASSERT_TRUE(catalogue.AddDisk(two, MadeSongs(60, "Song")).ok());
  tunevault::CatalogueSide whole;
  ASSERT_TRUE(whole.Open(catalogue).ok());
  for (const char* text : {"artist 7", "song 0", "song 4104", "artist 49 song", "", "nothing like it"}) {
    SCOPED_TRACE(text);
    tunevault::CatalogueSide found;
    ASSERT_TRUE(found.OpenFound(catalogue, text).ok());
    const std::vector<size_t> expected = tunevault::FindSongs(whole.Side(), text);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(found.SongAt(i).Copy(), whole.SongAt(expected[i]).Copy());
      EXPECT_EQ(found.Side().ListNameAt(i), whole.Side().ListNameAt(expected[i]));
      EXPECT_EQ(found.Side()[i], whole.Side()[expected[i]]);
    }
  }
}

// Damage that SQLite sees on opening, damage in a record that only its
// checksum tells, and another program's database: each is named, and the
// file keeps every byte it had.
TEST_F(CatalogueTest, ADamagedOrForeignFileIsNamedAndLeftAsItIs) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* says;
  };
  const Case cases[] = {
      {"garbage", [](const std::string& path) { WriteWholeFile(path, std::string(9000, 'x')); }, "is damaged"},
      {"a record changed",
       [](const std::string& path) {
         {
           Catalogue catalogue;
           ASSERT_TRUE(catalogue.Open(path).ok());
           DiskFacts disk = Disk("Disk 1");
           ASSERT_TRUE(catalogue.AddDisk(disk, MadeSongs(20, "Song")).ok());
         }
         Checkpoint(path);
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db,
                                "UPDATE songs SET record = CAST(replace(CAST(record AS TEXT), 'Song 1', 'Song 7') AS BLOB)",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "is damaged (a record of songs does not hold what was written)"},
      {"another program's",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
         sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "is not a Tunevault catalogue; it was left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree_.Path("data"));
    std::filesystem::create_directories(tree_.Path("data/tunevault"));
    c.make(Path());
    const std::string before = ReadWholeFile(Path());
    Catalogue catalogue;
    Status status = catalogue.Open(Path());
    if (status.ok()) {
      std::vector<DiskFacts> disks;
      status = catalogue.Disks(disks);
      std::vector<CatalogueSong> songs;
      for (const DiskFacts& disk : disks)
        if (status.ok()) status = catalogue.Songs(disk.id, songs);
    }
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.message.rfind(Path(), 0), 0u) << status.message;
    EXPECT_NE(status.message.find(c.says), std::string::npos) << status.message;
    EXPECT_EQ(ReadWholeFile(Path()), before);
  }
}

// A child replaces the disk's songs with one set, then the other, over and
// over; it is killed at moments spread over the work. Each time the disk
// holds one whole set, and the file is sound.
TEST_F(CatalogueTest, ARescanKilledAtAnyMomentLeavesTheOldSongsOrTheNew) {
  const std::vector<CatalogueSong> first = MadeSongs(20000, "First"), second = MadeSongs(15000, "Second");
  int64_t disk = 0;
  {
    Catalogue catalogue;
    ASSERT_TRUE(catalogue.Open(Path()).ok());
    DiskFacts facts = Disk("Disk 1");
    facts.songs = static_cast<int64_t>(first.size());
    ASSERT_TRUE(catalogue.AddDisk(facts, first).ok());
    disk = facts.id;
  }
  std::mt19937 random(11);
  std::uniform_int_distribution<int> delayUs(0, 150000);
  int sawFirst = 0, sawSecond = 0;
  for (int kill = 0; kill < 12; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Catalogue catalogue;
      if (!catalogue.Open(Path()).ok()) ::_exit(3);
      std::vector<DiskFacts> disks;
      catalogue.Disks(disks);
      for (int round = 0;; ++round) {
        DiskFacts facts = disks[0];
        const std::vector<CatalogueSong>& songs = round % 2 == 0 ? second : first;
        facts.songs = static_cast<int64_t>(songs.size());
        catalogue.ReplaceSongs(facts, songs);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    Catalogue catalogue;
    ASSERT_TRUE(catalogue.Open(Path()).ok());
    std::vector<DiskFacts> disks;
    ASSERT_TRUE(catalogue.Disks(disks).ok());
    ASSERT_EQ(disks.size(), 1u);
    std::vector<CatalogueSong> songs;
    ASSERT_TRUE(catalogue.Songs(disk, songs).ok());
    const bool isFirst = songs == first, isSecond = songs == second;
    EXPECT_TRUE(isFirst || isSecond) << "a mix of " << songs.size() << " songs";
    EXPECT_EQ(disks[0].songs, static_cast<int64_t>(songs.size()));
    sawFirst += isFirst;
    sawSecond += isSecond;
    EXPECT_EQ(IntegrityOf(Path()), "ok");
  }
  std::printf("after 12 kills the disk held the first songs %d times, the second %d times\n", sawFirst, sawSecond);
}

TEST_F(CatalogueTest, TwoProgramsAtOnceWaitForEachOther) {
  {
    Catalogue catalogue;
    ASSERT_TRUE(catalogue.Open(Path()).ok());
  }
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds the file for a moment, as a long rescan's commit would.
    sqlite3* db = nullptr;
    sqlite3_open(Path().c_str(), &db);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    (void)!::write(ready[1], "x", 1);
    ::usleep(400000);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Open(Path()).ok());
  const auto start = std::chrono::steady_clock::now();
  DiskFacts disk = Disk("Disk 1");
  const Status status = catalogue.AddDisk(disk, MadeSongs(10, "Song"));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(status.ok()) << status.message;
  EXPECT_GT(waited, 0.2);
  std::vector<DiskFacts> disks;
  ASSERT_TRUE(catalogue.Disks(disks).ok());
  EXPECT_EQ(disks.size(), 1u);
}

}  // namespace
