// The song list files on disk: what a save leaves behind when it succeeds
// and when it fails, what a failed read leaves, and the error texts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <random>
#include <sstream>

#include "base/atomicfile.h"
#include "base/ioerror.h"
#include "listfile/filelines.h"
#include "listfile/linetags.h"
#include "listfile/savedlist.h"
#include "listfile/songlist.h"
#include "base/utf8chars.h"
#include "tests/listfile/listtext.h"
#include "text/loosefind.h"
#include "text/loosescreen.h"

namespace tunevault {
namespace {

using testing::LinesOf;
using testing::TableOf;

// A scan of the list at `fd` for `text`, on `pieces`, read as `kind`: the
// entries of `whole` the text finds, in order and cut alike, with the list's
// width and first entry.
void ExpectScanKeeps(int fd, size_t size, SavedListRead kind, const SongList& whole, const SavedListPieces& pieces,
                     const std::string& text) {
  SCOPED_TRACE("scanned for '" + text + "'");
  const LooseQuery query(text);
  const auto finds = [&query](EntryView entry) {
    return query.Empty() || query.Matches(LooseLetters(entry.artist), LooseLetters(entry.song));
  };
  ScannedList scanned;
  scanned.width = 12;
  std::string message;
  const SavedListRead got = ScanSavedList(fd, size, LooseScreen(query), finds, scanned, message, pieces);
  // A list whose lines carry their own lists' tags is left to the whole
  // reader, and so may be a list whose first song looks as if it did.
  if (kind == SavedListRead::kRead && got == SavedListRead::kOther) {
    EXPECT_TRUE(!whole.listNames.empty() || MayHoldLineTags(whole.entries[0].song));
    return;
  }
  EXPECT_TRUE(whole.listNames.empty());
  ASSERT_EQ(got, kind) << message;
  if (kind != SavedListRead::kRead) {
    EXPECT_EQ(scanned.width, 12);
    return;
  }
  std::vector<bool> keep(whole.entries.size());
  for (size_t i = 0; i < keep.size(); ++i) keep[i] = finds(whole.entries[i]);
  const EntryList expected = whole.entries.Kept(keep);
  EXPECT_TRUE(scanned.kept == expected) << scanned.kept.size() << " entries kept, " << expected.size() << " found";
  int64_t longest = 0;
  for (const EntryView entry : expected) longest = std::max(longest, CharCount(entry.artist));
  EXPECT_EQ(scanned.kept.LongestArtist(), longest);
  EXPECT_EQ(scanned.width, whole.width);
  ASSERT_EQ(scanned.first.has_value(), !whole.entries.empty());
  if (scanned.first) {
    EXPECT_EQ(scanned.first->artist, whole.entries[0].artist);
    EXPECT_EQ(scanned.first->song, whole.entries[0].song);
  }
}

class SongListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/songlistfile_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    AtomicFileCalls::Current().RestoreDefaults();
    chmod(dir_.c_str(), 0700);
    for (const std::string& name : Names()) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A list large enough that writing it takes several buffer flushes.
  static SongTable BigTable(int entries) {
    SongTable table(2);
    for (int row = 1; row <= entries; ++row) {
      table.SetCellText(0, row, "Artist " + std::to_string(row % 97) + " ");
      table.SetCellText(1, row, " Song number " + std::to_string(row));
    }
    return table;
  }

  std::string dir_;
};

TEST_F(SongListFile, WritesWhatTheInMemoryFormGivesAndReadsItBack) {
  const SongTable table = TableOf({{"Abba ", " SOS"}, {"Beatles ", " Help"}});
  int width = 0;
  ASSERT_TRUE(WriteSongList(Path("mine.txt"), table, 2, "Cd1", width).ok());
  int expectedWidth = 0;
  EXPECT_EQ(Contents(Path("mine.txt")), SongListText(table, 2, "Cd1", expectedWidth));
  EXPECT_EQ(width, 8);

  SongList list;
  ASSERT_TRUE(ReadSongList(Path("mine.txt"), list).ok());
  EXPECT_EQ(list.width, 8);
  EXPECT_EQ(list.entries, (std::vector<SongEntry>{{"Abba ", "SOS"}, {"Beatles ", "Help"}}));

  ASSERT_TRUE(WriteCompareList(Path("mine.txt"), TableOf(list.entries), 2, list.width).ok());
  EXPECT_EQ(Contents(Path("mine.txt")), CompareListText(TableOf(list.entries), 2, list.width));
  EXPECT_EQ(Names(), std::vector<std::string>{"mine.txt"}) << "no temporary file is left";
}

// Records whose last line reads as a width line after its first two
// characters (a song "12" by "X") stay records, read from a file and from
// memory; a saved list's footer still gives its width.
TEST_F(SongListFile, RecordsEndingInWhatLooksLikeAWidthStayRecords) {
  const std::vector<SongEntry> expected{{"Abba ", "SOS"}, {"X ", "12"}};
  for (const std::string& text : {std::string("artist\tsong\nAbba\tSOS\nX\t12\n"),
                                  std::string("\xEF\xBB\xBF" "artist\tsong\tsize\nAbba\tSOS\t1\nX\t12\t2\n"),
                                  std::string("artist,song\r\nAbba,SOS\r\nX,12\r\n"), std::string("artist,song\nAbba,SOS\n,1999\n")}) {
    SCOPED_TRACE(text);
    Put(Path("records.txt"), text);
    SongList fromFile, fromMemory;
    ASSERT_TRUE(ReadSongList(Path("records.txt"), fromFile).ok());
    ASSERT_TRUE(ParseSongList(text, fromMemory).ok());
    EXPECT_EQ(fromFile.width, 0);
    EXPECT_EQ(fromMemory.entries, fromFile.entries);
    if (text.find("1999") == std::string::npos) EXPECT_EQ(fromFile.entries, expected);
    else EXPECT_EQ(fromFile.entries, (std::vector<SongEntry>{{"Abba ", "SOS"}, {" ", "1999"}}));
  }
  int width = 0;
  ASSERT_TRUE(WriteSongList(Path("saved.txt"), TableOf({{"artist\tsong ", " 12"}}), 1, "", width).ok());
  SongList saved;
  ASSERT_TRUE(ReadSongList(Path("saved.txt"), saved).ok());
  EXPECT_EQ(saved.width, width);
}

TEST_F(SongListFile, LargeListsReadLikeTheirBytes) {
  // Large enough for the reader's large-page buffer.
  const SongTable table = BigTable(60000);
  int width = 0;
  const std::string text = SongListText(table, 60000, "Cd1", width);
  ASSERT_GT(text.size(), size_t{2} << 20);
  SongList expected;
  ASSERT_TRUE(ParseSongList(text, expected).ok());
  ASSERT_EQ(expected.entries.size(), 60000u);

  ASSERT_TRUE(WriteSongList(Path("big.txt"), table, 60000, "Cd1", width).ok());
  SongList fromFile;
  ASSERT_TRUE(ReadSongList(Path("big.txt"), fromFile).ok());
  EXPECT_EQ(fromFile.width, expected.width);
  EXPECT_TRUE(fromFile.entries == expected.entries);
}

// A list file is cut as its pieces are read; wherever a piece ends (inside
// a CR LF, inside a line longer than a piece), the entries are those of the
// whole text read at once.
TEST_F(SongListFile, ListsReadPieceByPieceAsWhole) {
  constexpr size_t kPiece = 256 * 1024;
  const std::string footer = "\r\n\r\n1\r\n2\r\n3\r\n4\r\n**7\r\n";
  std::mt19937 random(5);
  auto lines = [&](size_t bytes, const std::vector<std::string>& ends) {
    std::string text;
    while (text.size() < bytes) {
      text += "Artist " + std::to_string(random() % 100) + std::string(random() % 12, ' ') + " Song" +
              std::string(random() % 200, 'x') + std::string(random() % 4, ' ') + ends[random() % ends.size()];
    }
    return text;
  };
  std::vector<std::string> texts;
  // A CR LF split between the first two pieces.
  std::string split = lines(kPiece - 400, {"\r\n"});
  split += std::string(kPiece - 1 - split.size(), 'a') + "\r\n" + lines(kPiece, {"\r\n"});
  texts.push_back(split + footer);
  // A line longer than a piece, and every kind of line end.
  texts.push_back(lines(kPiece, {"\r\n", "\n", "\r"}) + "Long" + std::string(3 * kPiece, 'y') + "\n" +
                  lines(kPiece / 2, {"\n"}) + footer);
  // A tag the first lines allow longer than the rest do; a UTF-8 mark.
  int width = 0;
  texts.push_back("\xEF\xBB\xBF" + SongListText(TableOf({{"Queen ", " Bo  Live"}, {"Abba ", " SOS  Now"}}), 2, "Cd1", width));
  // What the pieces leave to the whole reader: a Ctrl-Z, a tab, UTF-16.
  texts.push_back(lines(kPiece, {"\r\n"}) + "\x1a" + footer);
  texts.push_back(lines(kPiece, {"\r\n"}) + "A\tB\r\n" + footer);
  texts.push_back(std::string("\xFF\xFE" "A\0\r\0\n\0", 8));
  for (const std::string& text : texts) {
    SongList whole, pieces;
    const Status wholeStatus = ParseSongList(text, whole);
    Put(Path("list.txt"), text);
    const Status piecesStatus = ReadSongList(Path("list.txt"), pieces);
    EXPECT_EQ(piecesStatus.message, wholeStatus.message);
    EXPECT_EQ(pieces.width, whole.width);
    EXPECT_TRUE(pieces.entries == whole.entries) << pieces.entries.size() << " entries, " << whole.entries.size();
  }
}

// A list file cut in pieces on several threads gives what one thread
// reading it in order gives, and what the whole text read at once gives,
// wherever the pieces end: inside a CR LF, inside a UTF-8 character, in
// the middle of the tag, inside a line longer than many pieces, or on
// pieces where no line begins. Positions and kept lists find the same
// entries, so the pieces' indexes join up too.
TEST_F(SongListFile, ListsCutOnThreadsAsInOrder) {
  std::mt19937 random(11);
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::vector<std::string> names = {"Abba", "The Beatles", "Björk", "Sigur Rós", "Ñu", "日本語の歌", "\xff\xfe",
                                          "\xe2\x82", "A  B", "", "Zz"};
  const std::vector<std::string> songs = {"SOS", "Help", "Jóga", "Hoppípolla", "  Live", "Song  x", "€uro",
                                          "歌", "\xc3", "", "a  b  c", "Long " + std::string(300, 'y')};
  const std::vector<std::string> tags = {"Cd1", "", "Disk 2", "a  b", "x  ", "日本", " 1"};
  const std::vector<std::string> ends = {"\r\n", "\r\n", "\n", "\r"};
  const auto entries = [&](size_t count) {
    std::vector<SongEntry> made;
    for (size_t i = 0; i < count; ++i) {
      std::string song(" ");
      song += pick(songs);
      if (random() % 4 == 0) song += "  " + pick({"Live", "SOS", "x", "日"});
      made.emplace_back(pick(names) + std::string(random() % 3, ' '), song);
    }
    return made;
  };
  std::vector<std::string> texts;
  for (int round = 0; round < 40; ++round) {
    // Some long enough for the index kept of every 64th entry.
    const std::vector<SongEntry> made = entries(round % 4 == 3 ? 150 + random() % 250 : 1 + random() % 60);
    int width = 0;
    std::string text = SongListText(TableOf(made), static_cast<int>(made.size()), pick(tags), width);
    if (round % 3 == 1) {
      // Other line ends, empty lines, lines of other lengths and a long one.
      std::string mixed;
      for (const std::string& line : LinesOf(text)) {
        if (random() % 8 == 0) mixed += pick(ends);
        if (random() % 16 == 0) mixed += std::string(random() % 3000, 'L') + pick(ends);
        mixed += line + pick(ends);
      }
      text = mixed;
    }
    if (round % 5 == 2) text.insert(0, "\xEF\xBB\xBF");
    texts.push_back(text);
  }
  // A tag the first lines allow longer than the later ones do: taken back
  // more than spaces, the lines are cut again.
  int width = 0;
  std::vector<SongEntry> live;
  for (int i = 0; i < 40; ++i) live.push_back({"Queen ", i < 30 ? " Bo  Live" : " Bohemia"});
  texts.push_back(SongListText(TableOf(live), 40, "", width));
  texts.push_back(SongListText(TableOf(live), 40, "Cd1", width));
  std::reverse(live.begin(), live.end());
  texts.push_back(SongListText(TableOf(live), 40, "", width));

  size_t read = 0;
  for (size_t t = 0; t < texts.size(); ++t) {
    const std::string& text = texts[t];
    SongList whole;
    ASSERT_TRUE(ParseSongList(text, whole).ok()) << t;
    Put(Path("list.txt"), text);
    const int fd = open(Path("list.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Read in order, or left to the whole reader (a first name that looks
    // like a UTF-16 mark).
    SongList inOrder;
    std::string message;
    const SavedListRead kind = ReadSavedList(fd, text.size(), inOrder, message, {0, 1});
    ASSERT_NE(kind, SavedListRead::kFailed) << message;
    read += kind == SavedListRead::kRead;
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{333}, size_t{4096}}) {
      // The smallest pieces only where they stay few.
      if (text.size() / piece > 5000) continue;
      // On 5 threads also holding few pieces cut ahead of a slower one.
      for (const auto& [threads, held] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{5, 0}, std::pair{5, 1}}) {
        SCOPED_TRACE("text " + std::to_string(t) + ", pieces of " + std::to_string(piece) + " on " +
                     std::to_string(threads) + ", holding " + std::to_string(held));
        SongList list;
        ASSERT_EQ(ReadSavedList(fd, text.size(), list, message, {piece, threads, static_cast<size_t>(held)}), kind) << message;
        if (kind != SavedListRead::kRead) continue;
        EXPECT_EQ(list.width, whole.width);
        ASSERT_TRUE(list.entries == whole.entries) << list.entries.size() << " entries, " << whole.entries.size();
        EXPECT_EQ(list.entries.LongestArtist(), whole.entries.LongestArtist());
        std::vector<bool> keep(whole.entries.size());
        for (size_t i = 0; i < keep.size(); ++i) {
          EXPECT_EQ(list.entries[i], whole.entries[i]) << i;
          keep[i] = random() % 3 == 0;
        }
        EXPECT_TRUE(list.entries.Kept(keep) == whole.entries.Kept(keep));
        // A find's scan keeps what a find keeps of the list read whole (of
        // the smallest pieces, each of which reads on past its end, for
        // fewer texts).
        const std::vector<std::string> finds = {"a", "o s", "LIVE", "bjork", "", "yyyy", "日"};
        if (held == 0 && threads == 5 && piece != 2 && piece != 3 && piece != 64)
          for (size_t f = 0; f < (piece < 64 ? 2 : finds.size()); ++f)
            ExpectScanKeeps(fd, text.size(), kind, whole, {piece, threads}, finds[f]);
      }
    }
    close(fd);
  }
  EXPECT_GT(read, texts.size() * 3 / 4);
}

// The tag rule taken literally, on lists made to test it: lines of one
// length ending in runs of spaces and short words, with UTF-8 and stray
// bytes. The reader learns the tag as it cuts and checks most lines against
// the longest tag still allowed only; in order and in pieces on threads it
// gives what the rule gives.
TEST_F(SongListFile, TagRuleTakenLiterally) {
  std::mt19937 random(3);
  const std::vector<std::string> parts = {" ", " ", " ", "  ", "a", "b", "é", "日", "\xff", "Cd1", "x  y"};
  // The entries the rule gives for data lines cut after P + 10 characters.
  const auto literal = [](const std::vector<std::string>& lines, int32_t width) {
    const int64_t window = int64_t{width} + 10;
    std::string tag;
    bool sameLength = true;
    for (const std::string& line : lines) sameLength = sameLength && CharCount(line) == CharCount(lines[0]);
    for (int t = 10; sameLength && t > 0 && tag.empty(); --t) {
      if (CharCount(lines[0]) < t) continue;
      size_t start = lines[0].size();
      for (int i = 0; i < t; ++i) start = PrevCharStart(lines[0], start);
      const std::string candidate = lines[0].substr(start);
      bool all = true;
      for (const std::string& line : lines) {
        const size_t artistEnd = SkipChars(line, window);
        all = all && line.ends_with(candidate) && line.size() >= candidate.size() + 2 &&
              line.size() - candidate.size() - 2 >= artistEnd &&
              line.substr(line.size() - candidate.size() - 2, 2) == "  ";
      }
      if (all) tag = candidate;
    }
    std::vector<SongEntry> entries;
    for (const std::string& line : lines) {
      const size_t artistEnd = SkipChars(line, window);
      std::string artist = line.substr(0, artistEnd);
      if (artist.ends_with(' ')) artist = artist.substr(0, artist.find_last_not_of(' ') + 1) + " ";
      const size_t songStart = SkipChars(line, window + 1);
      std::string song = line.substr(songStart, line.size() - songStart - (tag.empty() ? 0 : tag.size()));
      song.erase(song.find_last_not_of(' ') + 1);
      entries.emplace_back(artist, song);
    }
    // Then each line's own tag: one column of the songs at which every song
    // holds two spaces and then 1 to 10 characters that begin with no
    // space, not the same on every line; the longest such tags.
    const auto tagAt = [](const std::string& song, int64_t column) {
      const int64_t chars = CharCount(song);
      const size_t at = SkipChars(song, column);
      return column >= 2 && chars > column && chars - column <= 10 && song.substr(at - 2, 2) == "  " &&
             song[at] != ' ';
    };
    for (int64_t column = 2; entries.size() > 1 && column < CharCount(entries[0].song); ++column) {
      bool all = true, differ = false;
      const std::string first = entries[0].song.substr(SkipChars(entries[0].song, column));
      for (const SongEntry& entry : entries) {
        all = all && tagAt(entry.song, column);
        differ = differ || (all && entry.song.substr(SkipChars(entry.song, column)) != first);
      }
      if (!all || !differ) continue;
      for (SongEntry& entry : entries) {
        entry.song.erase(SkipChars(entry.song, column));
        entry.song.erase(entry.song.find_last_not_of(' ') + 1);
      }
      break;
    }
    return entries;
  };
  const std::vector<std::string> ends = {"Cd1", "x  y", "日", "", " é", "a", "\xff "};
  for (int round = 0; round < 400; ++round) {
    const int32_t width = static_cast<int32_t>(random() % 4);
    std::vector<std::string> lines(1 + random() % 30);
    const size_t chars = 12 + random() % 14;
    const bool sameLength = random() % 4 != 0;
    // Lines end in this list's own end, all or most of them, mostly after
    // two spaces or more.
    const std::string end = ends[random() % ends.size()];
    const unsigned others = random() % 2 == 0 ? 0 : 6;
    for (std::string& line : lines) {
      const size_t length = sameLength ? chars : chars + random() % 3;
      std::vector<std::string> pieces;
      size_t count = 0;
      if (others == 0 || random() % others != 0) {
        pieces.push_back(end);
        if (random() % 4 != 0) pieces.insert(pieces.begin(), std::string(2 + random() % 3, ' '));
        for (const std::string& part : pieces) count += static_cast<size_t>(CharCount(part));
      }
      while (count < length) {
        const std::string& part = parts[random() % parts.size()];
        pieces.insert(pieces.begin(), part);
        count += static_cast<size_t>(CharCount(part));
      }
      for (const std::string& part : pieces) line += part;
      while (static_cast<size_t>(CharCount(line)) > length) line.erase(0, CharBytesAt(line, 0));
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    text += "\r\n\r\n1\r\n2\r\n3\r\n4\r\n**" + std::to_string(width) + "\r\n";
    const std::vector<SongEntry> expected = literal(lines, width);
    SongList whole;
    ASSERT_TRUE(ParseSongList(text, whole).ok());
    ASSERT_TRUE(whole.entries == expected) << round;
    Put(Path("list.txt"), text);
    const int fd = open(Path("list.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const int threads : {1, 3}) {
      SongList list;
      std::string message;
      if (ReadSavedList(fd, text.size(), list, message, {5, threads}) != SavedListRead::kRead) continue;
      EXPECT_TRUE(list.entries == expected) << round << " on " << threads;
      if (round % 4 == 0)
        for (const std::string found : {"a", "ab"})
          ExpectScanKeeps(fd, text.size(), SavedListRead::kRead, whole, {5, threads}, found);
    }
    close(fd);
  }
}

// A list longer than the pieces, with a tab or a Ctrl-Z in one of them or a
// byte that cannot be read, stops every piece and is left to the whole
// reader, or fails, as it does on one thread.
TEST_F(SongListFile, ListsCutOnThreadsStopAsInOrder) {
  std::vector<SongEntry> made;
  for (int i = 0; i < 500; ++i) made.push_back({"Artist " + std::to_string(i % 7) + " ", " Song " + std::to_string(i)});
  int width = 0;
  const std::string text = SongListText(TableOf(made), 500, "Cd1", width);
  for (const char odd : {'\t', '\x1a'}) {
    for (const size_t at : {size_t{0}, size_t{5}, text.size() / 2, text.size() - 300}) {
      std::string changed = text;
      changed[at] = odd;
      Put(Path("list.txt"), changed);
      const int fd = open(Path("list.txt").c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      for (const int threads : {1, 4}) {
        SongList list;
        list.width = 12;
        std::string message;
        EXPECT_EQ(ReadSavedList(fd, changed.size(), list, message, {100, threads}), SavedListRead::kOther)
            << at << " on " << threads;
        EXPECT_EQ(list.width, 12);
        ExpectScanKeeps(fd, changed.size(), SavedListRead::kOther, list, {100, threads}, "song 1");
      }
      close(fd);
    }
  }
  // The file is shorter than it was said to be: a read that ends early.
  Put(Path("list.txt"), text.substr(0, text.size() / 2));
  const int fd = open(Path("list.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (const int threads : {1, 4}) {
    SongList list;
    std::string message;
    // The footer is read first, from where the end was said to be.
    EXPECT_NE(ReadSavedList(fd, text.size(), list, message, {100, threads}), SavedListRead::kRead) << threads;
    ScannedList scanned;
    EXPECT_NE(ScanSavedList(fd, text.size(), LooseScreen(LooseQuery("song")), [](EntryView) { return true; }, scanned,
                            message, {100, threads}),
              SavedListRead::kRead)
        << threads;
  }
  close(fd);
}

// A pipe no one writes to, a device or a socket is refused at once with a
// clear message: the read neither waits for a writer nor reads a device
// that never ends.
TEST_F(SongListFile, AnythingButARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  std::vector<std::string> paths = {Path("pipe")};
  // A device node of our own (the numbers of the null device), where the
  // system lets us make one.
  if (mknod(Path("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) paths.push_back(Path("device"));
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  paths.push_back(socketPath);

  for (const std::string& path : paths) {
    SongList list;
    list.width = 12;
    std::future<Status> read = std::async(std::launch::async, [&] { return ReadSongList(path, list); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Let a read stuck in the pipe's open go on, then fail.
      const int unblock = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      read.wait();
      if (unblock >= 0) close(unblock);
      FAIL() << path << " blocked the read";
    }
    EXPECT_EQ(read.get().message, "Not a regular file") << path;
    EXPECT_EQ(list.width, 12) << path;
  }
  close(sock);
}

// Millions of empty lines and a damaged width line: the list takes memory
// in proportion to the file, and a save from it pads no further than 10
// past its longest artist.
TEST_F(SongListFile, HostileListsStayInProportion) {
  const std::string text = std::string(2 << 20, '\n') + "**2000\r\n";
  SongList list;
  ASSERT_TRUE(ParseSongList(text, list).ok());
  EXPECT_EQ(list.width, 2000);
  ASSERT_EQ(list.entries.size(), (size_t{2} << 20) - 6);
  EXPECT_LE(list.entries.MemoryBytes(), 3 * text.size());

  const std::string saved = CompareListText(list.entries, list.width);
  // Each entry is its 20 spaces of padding and the line end; the footer's
  // width line says 9.
  EXPECT_EQ(saved.size(), list.entries.size() * 22 + CompareListText(EntryList(), 10).size());
  const std::vector<std::string> lines = LinesOf(saved);
  EXPECT_EQ(lines.front(), std::string(20, ' '));
  EXPECT_EQ(lines.back(), "**9");
}

TEST_F(SongListFile, ReplacingAFileKeepsItsPermissions) {
  Put(Path("list.txt"), "old");
  chmod(Path("list.txt").c_str(), 0640);
  int width = 0;
  ASSERT_TRUE(WriteSongList(Path("list.txt"), TableOf({{"A ", " b"}}), 1, "", width).ok());
  struct stat info;
  ASSERT_EQ(stat(Path("list.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SongListFile, SavingThroughALinkReplacesTheFileItPointsTo) {
  Put(Path("real.txt"), "old");
  ASSERT_EQ(symlink("real.txt", Path("link.txt").c_str()), 0);
  int width = 0;
  ASSERT_TRUE(WriteSongList(Path("link.txt"), TableOf({{"A ", " b"}}), 1, "", width).ok());
  struct stat info;
  ASSERT_EQ(lstat(Path("link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_NE(Contents(Path("real.txt")), "old");
}

TEST_F(SongListFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
  // The disk fills up after a number of bytes, or the flush to the disk
  // fails; each time the previous list stays exactly as it was.
  struct Case {
    const char* why;
    ssize_t fullAfter;  // bytes written before the disk is full; -1: never
    int fsyncError;
    std::string message;
  };
  const Case cases[] = {
      {"full at once", 0, 0, "Disk full"},
      {"full after a few lines", 100, 0, "Disk full"},
      {"full after several buffers", 600 * 1024, 0, "Disk full"},
      {"flush fails", -1, EIO, "I/O error 5"},
  };
  const SongTable table = BigTable(30000);
  for (const Case& c : cases) {
    Put(Path("list.txt"), "the previous list\r\n");
    ssize_t written = 0;
    AtomicFileCalls& calls = AtomicFileCalls::Current();
    calls.RestoreDefaults();
    if (c.fullAfter >= 0) {
      calls.write = [&written, &c](int fd, const void* data, size_t size) -> ssize_t {
        const ssize_t room = c.fullAfter - written;
        if (room <= 0) {
          errno = ENOSPC;
          return -1;
        }
        const ssize_t n = ::write(fd, data, std::min(size, static_cast<size_t>(room)));
        if (n > 0) written += n;
        return n;
      };
    }
    if (c.fsyncError != 0) {
      calls.fsync = [&c](int) {
        errno = c.fsyncError;
        return -1;
      };
    }
    int width = -5;
    Status status = WriteSongList(Path("list.txt"), table, 30000, "Cd1", width);
    EXPECT_EQ(status.message, c.message) << c.why;
    EXPECT_EQ(width, -5) << c.why;
    EXPECT_EQ(Contents(Path("list.txt")), "the previous list\r\n") << c.why;
    EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"}) << c.why;

    status = WriteCompareList(Path("list.txt"), table, 30000, 4);
    EXPECT_EQ(status.message, c.message) << c.why;
    EXPECT_EQ(Contents(Path("list.txt")), "the previous list\r\n") << c.why;
    EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"}) << c.why;
  }
}

TEST_F(SongListFile, SaveWithoutWritePermissionLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder and any file";
  struct Case {
    const char* why;
    mode_t folderMode;
    mode_t fileMode;
  };
  for (const Case& c : {Case{"folder without write permission", 0500, 0600}, Case{"read-only file", 0700, 0400}}) {
    Put(Path("list.txt"), "the previous list\r\n");
    ASSERT_EQ(chmod(Path("list.txt").c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(dir_.c_str(), c.folderMode), 0);
    int width = 0;
    EXPECT_EQ(WriteSongList(Path("list.txt"), TableOf({{"A ", " b"}}), 1, "", width).message, "File access denied")
        << c.why;
    EXPECT_EQ(WriteCompareList(Path("list.txt"), TableOf({{"A ", "b"}}), 1, 0).message, "File access denied") << c.why;
    chmod(dir_.c_str(), 0700);
    chmod(Path("list.txt").c_str(), 0600);
    EXPECT_EQ(Contents(Path("list.txt")), "the previous list\r\n") << c.why;
    EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"}) << c.why;
  }
}

TEST_F(SongListFile, SaveErrors) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {Path("missing/list.txt"), "File not found"},
      {Path("folder"), "Invalid filename"},
      {Path(std::string(300, 'n')), "Invalid filename"},
  };
  for (const Case& c : cases) {
    int width = 0;
    EXPECT_EQ(WriteSongList(c.path, TableOf({{"A ", " b"}}), 1, "", width).message, c.message) << c.path;
    EXPECT_EQ(WriteCompareList(c.path, TableOf({{"A ", " b"}}), 1, 0).message, c.message) << c.path;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
  rmdir(Path("folder").c_str());
}

TEST_F(SongListFile, FailedReadLeavesTheListAsItWas) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  Put(Path("badwidth.txt"), "Abba          SOS\r\n\r\n\r\n1\r\n2\r\n3\r\n4\r\n**8x\r\n");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {Path("missing.txt"), "File not found"},
      {Path("missing/list.txt"), "File not found"},
      {Path("badwidth.txt/x"), "File not found"},
      {Path("folder"), "Is a folder"},
      {Path("badwidth.txt"), "'8x' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SongList list;
    list.width = 12;
    list.entries = {{"Kept ", "Song"}};
    const SongList before = list;
    EXPECT_EQ(ReadSongList(c.path, list).message, c.message) << c.path;
    EXPECT_EQ(list.width, before.width);
    EXPECT_EQ(list.entries, before.entries);
  }
  rmdir(Path("folder").c_str());
}

// One name of 60,000 characters (a damaged tag) among ten thousand: the
// saved list stays within a small multiple of its names' bytes, Save List's
// form with a tag or without, the compare window's form of the table and of
// the list read back; and every reader gives back every entry, the long one
// whole: the whole reader, the one that cuts as it reads, and that one on
// threads in pieces.
TEST_F(SongListFile, OneLongNameDoesNotPadEveryLine) {
  constexpr int kEntries = 10000;
  const std::string words = "Very long name made of words  with   odd spacing ";
  std::string huge;
  while (huge.size() < 60000) huge += words;
  struct Case {
    const char* what;
    int row;
    bool artist;  // else the song is long
    std::string tag;
  };
  const Case cases[] = {
      {"a long artist", 5000, true, ""},
      {"a long artist, tagged", 5000, true, "Cd1"},
      {"a long song, tagged", 7, false, "Disk 2"},
      {"a long artist first", 1, true, "Cd1"},
      {"a long artist last", kEntries, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SongTable table = BigTable(kEntries);
    table.SetCellText(c.artist ? 0 : 1, c.row, c.artist ? huge + " " : " " + huge);
    std::vector<SongEntry> expected;
    size_t nameBytes = 0;
    for (int row = 1; row <= kEntries; ++row) {
      std::string artist(table.CellText(0, row)), song(table.CellText(1, row));
      nameBytes += artist.size() + song.size();
      artist.erase(artist.find_last_not_of(' ') + 1);
      song.erase(0, song.find_first_not_of(' '));
      song.erase(song.find_last_not_of(' ') + 1);
      expected.emplace_back(artist + " ", song);
    }
    int width = 0;
    ASSERT_TRUE(WriteSongList(Path("list.txt"), table, kEntries, c.tag, width).ok());
    const std::string text = Contents(Path("list.txt"));
    EXPECT_LT(text.size(), 3 * nameBytes) << text.size() << " bytes for " << nameBytes << " bytes of names";
    EXPECT_LE(width, 255);

    SongList whole;
    ASSERT_TRUE(ParseSongList(text, whole).ok());
    EXPECT_TRUE(whole.entries == expected) << "the whole reader";
    const int fd = open(Path("list.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const auto& [piece, threads] : {std::pair{size_t{0}, 1}, std::pair{size_t{4096}, 3}}) {
      SongList cut;
      std::string message;
      ASSERT_EQ(ReadSavedList(fd, text.size(), cut, message, {piece, threads}), SavedListRead::kRead) << message;
      EXPECT_TRUE(cut.entries == expected) << "cut as read on " << threads << " threads";
      EXPECT_EQ(cut.width, whole.width);
      for (const std::string found : {"", "x", "yyyy", "cd1"})
        ExpectScanKeeps(fd, text.size(), SavedListRead::kRead, whole, {piece, threads}, found);
    }
    close(fd);

    // The compare window's saves: the list read, and the table.
    ASSERT_TRUE(WriteCompareList(Path("left.txt"), whole.entries, whole.width).ok());
    const std::string left = Contents(Path("left.txt"));
    EXPECT_LT(left.size(), 3 * nameBytes);
    SongList again;
    ASSERT_TRUE(ReadSongList(Path("left.txt"), again).ok());
    EXPECT_TRUE(again.entries == expected) << "the compare window's save read back";
    EXPECT_LT(CompareListText(table, kEntries, 12).size(), 3 * nameBytes);
  }
}

// A list cut short between the moment its size was taken and its reading
// says so, rather than giving an error number: at its footer, found from
// the size it had, or in its data lines, read up to where they ended.
TEST_F(SongListFile, AListShortenedWhileItIsReadSaysSo) {
  int width = 0;
  const std::string text = SongListText(BigTable(3000), 3000, "Cd1", width);
  Put(Path("list.txt"), text);
  const int fd = open(Path("list.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(truncate(Path("list.txt").c_str(), static_cast<off_t>(text.size() / 2)), 0);
  for (const int threads : {1, 3}) {
    SongList list;
    std::string message;
    EXPECT_EQ(ReadSavedList(fd, text.size(), list, message, {0, threads}), SavedListRead::kFailed);
    EXPECT_EQ(message, "File changed while it was read") << threads;
    EXPECT_EQ(list.entries.size(), 0u);
    ScannedList scanned;
    message.clear();
    EXPECT_EQ(ScanSavedList(fd, text.size(), LooseScreen(LooseQuery("a")), [](EntryView) { return true; }, scanned,
                            message, {0, threads}),
              SavedListRead::kFailed);
    EXPECT_EQ(message, "File changed while it was read") << threads;
  }
  LineStop stop;
  ByteBuffer buffer;
  FileLines lines(fd, 0, text.size(), stop, buffer);
  size_t count = 0;
  for (std::string_view line; lines.Next(line);) ++count;
  EXPECT_TRUE(lines.Failed());
  EXPECT_EQ(IoErrorText(stop.error), "File changed while it was read") << count << " lines read";
  close(fd);
}

TEST(IoErrorText, GivesTheRunTimeTexts) {
  struct Case {
    int error;
    std::string text;
  };
  const Case cases[] = {
      {ENOENT, "File not found"},      {ENOTDIR, "File not found"},      {ENAMETOOLONG, "Invalid filename"},
      {EISDIR, "Invalid filename"},    {EINVAL, "Invalid filename"},     {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"}, {EACCES, "File access denied"},   {EPERM, "File access denied"},
      {EROFS, "File access denied"},   {ENOSPC, "Disk full"},            {EDQUOT, "Disk full"},
      {EIO, "I/O error 5"},            {ENXIO, "I/O error " + std::to_string(ENXIO)},
  };
  for (const Case& c : cases) EXPECT_EQ(IoErrorText(c.error), c.text) << c.error;
}

// The cause stands beside the text only where the text leaves the user
// guessing; a failed write keeps the error number for it.
TEST_F(SongListFile, IoErrorCauseSaysWhatTheTextLeavesOut) {
  EXPECT_EQ(IoErrorCause(EROFS), "The disk is read-only.");
  EXPECT_FALSE(IoErrorCause(EDQUOT).empty());
  EXPECT_FALSE(IoErrorCause(EFBIG).empty());
  for (const int error : {0, ENOENT, EACCES, ENOSPC, EIO}) EXPECT_EQ(IoErrorCause(error), "") << error;
  AtomicFileCalls::Current().write = [](int, const void*, size_t) -> ssize_t {
    errno = EROFS;
    return -1;
  };
  int width = 0;
  const Status status = WriteSongList(Path("ro.txt"), TableOf({{"A ", " b"}}), 1, "", width);
  EXPECT_EQ(status.message, "File access denied");
  EXPECT_EQ(status.error, EROFS);
}

}  // namespace
}  // namespace tunevault
