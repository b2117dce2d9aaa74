// tunevault-cli with a catalogue of several lists: compare with --own and
// --friend, --pairs, find and doubles, run as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compare/sidelists.h"
#include "listfile/songlist.h"
#include "table/songtable.h"
#include "tests/cli/clirunner.h"
#include "tests/scan/fixturetree.h"

namespace {

using Entries = std::vector<tunevault::SongEntry>;

// Writes small song lists into a fixture tree, runs the command-line program on them and compares
// its exit status, output and messages with exact texts. The four lists of SetUp overlap on
// purpose, some songs exactly and some just loosely, and the expected pairs, groups and counts can
// be worked out from them by hand. Tests that need long lists or plain mail text write their own
// beside these. Since results name the list each entry came from, the tests also check that
// entries keep their list when several lists are joined into one side.
class CatalogueCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("keep.txt", 0);
    // SOS by Abba is the same on both disks, while "ABBA sos!" matches it just loosely. Björk's
    // song matches the friend's loosely, and Queen's is exactly the same on Disk 2 and in
    // friend.txt. A list written with an empty tag is named by its file in the results, as
    // friend.txt and more.txt are.
    Write("disk1.txt", {{"Abba ", " SOS"}, {"Björk ", " Jóga"}, {"AC/DC ", " T.N.T."}}, "Disk 1");
    Write("disk2.txt", {{"Abba ", " SOS"}, {"Queen ", " Bohemian Rhapsody"}, {"ABBA ", " sos!"}}, "Disk 2");
    Write("friend.txt", {{"BJORK ", " joga"}, {"Queen ", " Bohemian Rhapsody"}, {"Yes ", " Owner"}}, "");
    Write("more.txt", {{"Doors ", " Riders"}}, "");
  }
  std::string Path(const std::string& relative) const { return tree_.Path(relative); }

  // Goes through a two-column table, artist then song, because that is what WriteSongList takes.
  // An ASSERT in here ends just this function, so after a failed write the calling test still runs
  // on, with the failure recorded.
  void Write(const std::string& name, const Entries& entries, const std::string& tag) {
    tunevault::SongTable table(2);
    for (size_t i = 0; i < entries.size(); ++i) {
      // Entries go into rows from 1 on; row 0 is left unset, and the count passed below is that of
      // the entries alone.
      table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
      table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
    }
    int width = 0;
    ASSERT_TRUE(tunevault::WriteSongList(Path(name), table, static_cast<int>(entries.size()), tag, width).ok());
  }

  FixtureTree tree_;
};

TEST_F(CatalogueCliTest, CompareTakesMoreListsOnEitherSide) {
  const CliResult tsv = RunCli({"compare", Path("disk1.txt"), Path("friend.txt"), "--own", Path("disk2.txt"),
                                "--friend", Path("more.txt"), "--format", "tsv", "--own-output", "-"});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(tsv.out,
            "artist\tsong\tlist\n"
            "Abba\tSOS\tDisk 1\n"
            "Björk\tJóga\tDisk 1\n"
            "AC/DC\tT.N.T.\tDisk 1\n"
            "Abba\tSOS\tDisk 2\n"
            "ABBA\tsos!\tDisk 2\n");
  // Six own entries and four of the friend's, with Queen paired exactly, leave 5 and 3. Björk
  // stays on both sides because this compare is not loose.
  EXPECT_EQ(tsv.err, "own: 5 left, friend: 3 left, 1 paired (0 loosely)\n");

  // Disk 2 is not given this time, so Queen has no partner and is among the friend's songs left.
  const CliResult json = RunCli({"compare", Path("disk1.txt"), Path("friend.txt"), "--friend", Path("more.txt"),
                                 "--format", "json", "--friend-output", "-"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n"
            "{\"artist\": \"BJORK\", \"song\": \"joga\", \"list\": \"friend.txt\"},\n"
            "{\"artist\": \"Queen\", \"song\": \"Bohemian Rhapsody\", \"list\": \"friend.txt\"},\n"
            "{\"artist\": \"Yes\", \"song\": \"Owner\", \"list\": \"friend.txt\"},\n"
            "{\"artist\": \"Doors\", \"song\": \"Riders\", \"list\": \"more.txt\"}\n"
            "]\n");

  // Without more lists, the records still name their list.
  const CliResult one = RunCli({"compare", Path("disk1.txt"), Path("friend.txt"), "--format", "csv", "--own-output", "-"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "artist,song,list\nAbba,SOS,Disk 1\nBjörk,Jóga,Disk 1\nAC/DC,T.N.T.,Disk 1\n");

  // The list form of a side of two lists: every entry, padded for both.
  const CliResult list = RunCli({"compare", Path("disk1.txt"), Path("friend.txt"), "--own", Path("disk2.txt"),
                                 "--own-output", Path("left.txt")});
  ASSERT_EQ(list.status, 0) << list.err;
  tunevault::SongList left;
  ASSERT_TRUE(tunevault::ReadSongList(Path("left.txt"), left).ok());
  EXPECT_EQ(left.entries, (Entries{{"Abba ", "SOS"}, {"Björk ", "Jóga"}, {"AC/DC ", "T.N.T."}, {"Abba ", "SOS"},
                                   {"ABBA ", "sos!"}}));
}

TEST_F(CatalogueCliTest, PairsWritesWhatTheLoosePassPaired) {
  const CliResult result = RunCli({"compare", "--loose", Path("disk1.txt"), Path("friend.txt"), "--own",
                                   Path("disk2.txt"), "--pairs", Path("pairs.tsv"), "--own-output", Path("left.txt")});
  ASSERT_EQ(result.status, 0) << result.err;
  // Queen is paired as well, but exactly, and the file tells of loose pairs only. The message
  // below counts both: 2 paired, 1 of them loosely.
  EXPECT_EQ(ReadWholeFile(Path("pairs.tsv")),
            "own_artist\town_song\tfriend_artist\tfriend_song\n"
            "Björk\tJóga\tBJORK\tjoga\n");
  EXPECT_EQ(result.err, "own: 4 left, friend: 1 left, 2 paired (1 loosely)\n");
  const CliResult toStdout = RunCli({"compare", "-l", Path("disk1.txt"), Path("friend.txt"), "--pairs", "-"});
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  // With Disk 1 alone the Queen pair falls away, and as it was never written the output equals the
  // earlier file.
  EXPECT_EQ(toStdout.out, ReadWholeFile(Path("pairs.tsv")));
  // A pairs file that cannot be written leaves the sides' files unwritten.
  const CliResult failed = RunCli({"compare", "-l", Path("disk1.txt"), Path("friend.txt"), "--pairs",
                                   Path("no/such/folder/pairs.tsv"), "--own-output", Path("own-left.txt")});
  EXPECT_EQ(failed.status, 1);
  // The name has to be a new one: left.txt exists from the first run, so its absence could not be
  // checked.
  EXPECT_FALSE(std::filesystem::exists(Path("own-left.txt")));
}

TEST_F(CatalogueCliTest, FindWritesTheSongsThatHoldTheText) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Status 0 means found, 1 nothing found, 2 a list that could not be read. In "abba owner" each
  // word is in one of the entries but no entry holds both, so nothing is found. The last case has
  // a readable list with a match beside one that cannot be read, and still gives 2 with no output.
  const Case cases[] = {
      {{"find", "BJORK", Path("disk1.txt"), Path("friend.txt")}, 0,
       "artist\tsong\tlist\nBjörk\tJóga\tDisk 1\nBJORK\tjoga\tfriend.txt\n"},
      {{"find", "ac dc", Path("disk1.txt")}, 0, "artist\tsong\tlist\nAC/DC\tT.N.T.\tDisk 1\n"},
      // Every word, in the artist or the song, in any order, spelled as a
      // loose compare reads it.
      {{"find", "acdc tnt", Path("disk1.txt")}, 0, "artist\tsong\tlist\nAC/DC\tT.N.T.\tDisk 1\n"},
      {{"find", "bjork joga", Path("disk1.txt"), Path("friend.txt")}, 0,
       "artist\tsong\tlist\nBjörk\tJóga\tDisk 1\nBJORK\tjoga\tfriend.txt\n"},
      {{"find", "rhapsody queen", Path("disk2.txt")}, 0, "artist\tsong\tlist\nQueen\tBohemian Rhapsody\tDisk 2\n"},
      {{"find", "abba owner", Path("disk1.txt"), Path("friend.txt")}, 1, ""},
      {{"find", "rhapsody", Path("disk2.txt"), "--format", "csv"}, 0,
       "artist,song,list\nQueen,Bohemian Rhapsody,Disk 2\n"},
      {{"find", "--format=json", "owner", Path("friend.txt")}, 0,
       "[\n{\"artist\": \"Yes\", \"song\": \"Owner\", \"list\": \"friend.txt\"}\n]\n"},
      {{"find", "zeppelin", Path("disk1.txt"), Path("disk2.txt")}, 1, ""},
      // A list that cannot be read is trouble, not "nothing found": 2, as
      // grep says it.
      {{"find", "abba", Path("gone.txt")}, 2, ""},
      {{"find", "abba", Path("disk1.txt"), Path("")}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult result = RunCli(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  EXPECT_EQ(RunCli({"find", "zeppelin", Path("disk1.txt")}).err, "");  // nothing found says nothing, as grep
  // The trouble is told on the error stream with the path as it was given, which sets it apart
  // from a search without a result.
  EXPECT_EQ(RunCli({"find", "abba", Path("gone.txt")}).err,
            "tunevault-cli: " + Path("gone.txt") + ": File not found\n");
}

// Long lists, found entries near and far apart, a list with none between
// them, and doubles that come back to earlier entries: every record is the
// entry at its place, with its list.
TEST_F(CatalogueCliTest, FoundEntriesNearAndFarApartAreWrittenWhole) {
  // Makes the given number of entries, with "Match" as first word at the places listed and "Other"
  // elsewhere. Place and prefix are part of the names, so a record taken from the wrong place or
  // list shows in the text, and no song of a.txt is the same as one of b.txt.
  const auto many = [](size_t count, const std::vector<size_t>& matches, const std::string& prefix) {
    Entries entries;
    for (size_t i = 0; i < count; ++i) {
      const bool match = std::find(matches.begin(), matches.end(), i) != matches.end();
      entries.push_back({(match ? "Match " : "Other ") + prefix + std::to_string(i) + " ", " Song " + std::to_string(i)});
    }
    return entries;
  };
  // The first and last places of the list, neighbours, places on either side of 64 and 128, and
  // wide gaps between.
  const std::vector<size_t> inA = {0, 1, 2, 63, 64, 65, 127, 128, 191, 260, 299};
  // The empty list between adds no entries, so place 0 here comes right after the 300 of a.txt, as
  // entry 300 of the whole side, and place 149 is entry 449.
  const std::vector<size_t> inB = {0, 70, 149};
  Write("a.txt", many(300, inA, "a"), "Disk A");
  Write("none.txt", {}, "Disk N");
  Write("b.txt", many(150, inB, "b"), "");
  std::string expected = "artist\tsong\tlist\n";
  for (const size_t i : inA) expected += "Match a" + std::to_string(i) + "\tSong " + std::to_string(i) + "\tDisk A\n";
  for (const size_t i : inB) expected += "Match b" + std::to_string(i) + "\tSong " + std::to_string(i) + "\tb.txt\n";
  const CliResult found = RunCli({"find", "MATCH", Path("a.txt"), Path("none.txt"), Path("b.txt")});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, expected);

  // Songs held twice, far apart, in groups whose first entries come in order.
  Write("twice.txt",
        {{"Zed ", " Late"}, {"Abba ", " SOS"}, {"Yes ", " Owner"}, {"Zed ", " Late"}, {"Abba ", " SOS"}}, "Disk T");
  // The list twice.txt is given two times, with b.txt between. Zed and Abba stand in it twice and
  // so are held four times, Yes once and so two times. Zed's entries are at 300, 303, 455 and 458
  // of the whole side, so writing its group goes far ahead, and Abba's then starts back at 301.
  const CliResult doubles = RunCli({"doubles", Path("a.txt"), Path("twice.txt"), Path("b.txt"), Path("twice.txt")});
  ASSERT_EQ(doubles.status, 0) << doubles.err;
  EXPECT_EQ(doubles.out,
            "artist\tsong\tlist\n"
            "Zed\tLate\tDisk T\nZed\tLate\tDisk T\nZed\tLate\tDisk T\nZed\tLate\tDisk T\n"
            "Abba\tSOS\tDisk T\nAbba\tSOS\tDisk T\nAbba\tSOS\tDisk T\nAbba\tSOS\tDisk T\n"
            "Yes\tOwner\tDisk T\nYes\tOwner\tDisk T\n");
}

TEST_F(CatalogueCliTest, DoublesWritesEverySongHeldMoreThanOnce) {
  const CliResult exact = RunCli({"doubles", Path("disk1.txt"), Path("disk2.txt"), Path("friend.txt")});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.out,
            "artist\tsong\tlist\n"
            "Abba\tSOS\tDisk 1\n"
            "Abba\tSOS\tDisk 2\n"
            "Queen\tBohemian Rhapsody\tDisk 2\n"
            "Queen\tBohemian Rhapsody\tfriend.txt\n");
  // SOS and Queen's song, two entries each. "ABBA sos!" is not the same song in an exact search.
  EXPECT_EQ(exact.err, "2 songs held more than once (4 entries)\n");

  const CliResult loose = RunCli({"doubles", "--loose", Path("disk1.txt"), Path("disk2.txt"), Path("friend.txt")});
  ASSERT_EQ(loose.status, 0) << loose.err;
  // Groups come in the order of their first entries: Abba, then Björk from Disk 1, then Queen,
  // which first appears on Disk 2. With 3, 2 and 2 entries they make the 7 of the message.
  EXPECT_EQ(loose.out,
            "artist\tsong\tlist\n"
            "Abba\tSOS\tDisk 1\n"
            "Abba\tSOS\tDisk 2\n"
            "ABBA\tsos!\tDisk 2\n"
            "Björk\tJóga\tDisk 1\n"
            "BJORK\tjoga\tfriend.txt\n"
            "Queen\tBohemian Rhapsody\tDisk 2\n"
            "Queen\tBohemian Rhapsody\tfriend.txt\n");
  EXPECT_EQ(loose.err, "3 songs held more than once (7 entries)\n");

  const CliResult none = RunCli({"doubles", Path("more.txt"), "--format", "csv"});
  // No doubles is a good answer here: status 0 and a header without records, where find gives 1
  // and writes nothing.
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "artist,song,list\n");
  EXPECT_EQ(none.err, "0 songs held more than once (0 entries)\n");
}

// The doubles of one list given thirty times, every song then held
// thirty times: written as they are found, they take no more memory than a
// compare of the same lists, exact or loose.
TEST_F(CatalogueCliTest, DoublesTakeNoMoreMemoryThanACompare) {
  // The number i is part of each song's name, so the 20000 songs differ from each other, and a
  // double can come only from giving the list again.
  Entries entries;
  for (int i = 0; i < 20000; ++i)
    entries.emplace_back("Artist " + std::to_string(i % 997) + " ", " Song of love " + std::to_string(i));
  Write("big.txt", entries, "");
  std::vector<std::string> lists(30, Path("big.txt"));
  std::vector<std::string> own;
  // Starts at 2 because compare already names two of the thirty lists, one for each side; the
  // other 28 join the own side. Both programs thus read the same 600000 entries.
  for (size_t i = 2; i < lists.size(); ++i) own.insert(own.end(), {"--own", Path("big.txt")});
  for (const bool loose : {false, true}) {
    SCOPED_TRACE(loose ? "loose" : "exact");
    std::vector<std::string> doubles{"doubles"}, compare{"compare", Path("big.txt"), Path("big.txt")};
    if (loose) {
      doubles.push_back("--loose");
      compare.push_back("--loose");
    }
    doubles.insert(doubles.end(), lists.begin(), lists.end());
    compare.insert(compare.end(), own.begin(), own.end());
    compare.insert(compare.end(), {"--own-output", Path("left.txt")});
    const CliResult found = RunCli(doubles);
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "20000 songs held more than once (600000 entries)\n");
    // One line for each of the 30 * 20000 entries, and the header.
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 600001);
    const CliResult compared = RunCli(compare);
    ASSERT_EQ(compared.status, 0) << compared.err;
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory would count too
    // A peak grows with how many of the reading threads happen to hold a
    // list at once, which a busy machine varies: a peak over the bound is
    // measured twice more, each program's lowest peak judged.
    long doublesPeak = found.maxRssKb, comparePeak = compared.maxRssKb;
    // The bound is a tenth above the compare's peak: 100000 KB there allows 110000 KB here.
    // Measuring again can lower the compare's peak too, and the bound with it.
    for (int again = 0; again < 2 && doublesPeak > comparePeak * 11 / 10; ++again) {
      doublesPeak = std::min(doublesPeak, RunCli(doubles).maxRssKb);
      comparePeak = std::min(comparePeak, RunCli(compare).maxRssKb);
    }
    EXPECT_LE(doublesPeak, comparePeak * 11 / 10) << "doubles " << doublesPeak << " KB, compare " << comparePeak
                                                  << " KB";
#endif
  }
}

// The lines a plain list of a side skipped as no songs are told for each
// list, naming its file, as for a side of one list.
TEST_F(CatalogueCliTest, SkippedLinesOfEveryListAreTold) {
  tree_.File("mail.txt", 0);
  // "Hello Tom," has no dash between an artist and a song, so it is the one line skipped; the
  // other three are songs.
  WriteWholeFile(Path("mail.txt"), "Hello Tom,\nAbba - SOS\nYes - Owner\nDoors - Riders\n");
  const CliResult compare = RunCli({"compare", Path("disk1.txt"), Path("friend.txt"), "--own", Path("mail.txt")});
  ASSERT_EQ(compare.status, 0) << compare.err;
  // Skipping a line is no failure, and the note comes before the counts. Three songs of disk1.txt
  // and three of the mail make six, and Yes is paired exactly, leaving 5 and 2.
  EXPECT_EQ(compare.err, "tunevault-cli: 1 line skipped in " + Path("mail.txt") +
                             "\nown: 5 left, friend: 2 left, 1 paired (0 loosely)\n");
  const CliResult doubles = RunCli({"doubles", Path("disk1.txt"), Path("mail.txt")});
  ASSERT_EQ(doubles.status, 0) << doubles.err;
  EXPECT_EQ(doubles.err, "tunevault-cli: 1 line skipped in " + Path("mail.txt") +
                             "\n1 song held more than once (2 entries)\n");
  EXPECT_EQ(doubles.out, "artist\tsong\tlist\nAbba\tSOS\tDisk 1\nAbba\tSOS\tmail.txt\n");
}

TEST_F(CatalogueCliTest, CommandLinesItDoesNotUnderstand) {
  // Some lack a list or the value of an option, others use a format or option that find does not
  // take. Of the last two, one asks for pairs without a loose compare, the other sends two outputs
  // to the same stream. The lists named all exist, so the command line itself must be what is
  // refused.
  const std::vector<std::vector<std::string>> cases = {
      {"find"},
      {"find", "abba"},
      {"find", "abba", Path("disk1.txt"), "--format", "list"},
      {"find", "abba", Path("disk1.txt"), "--format", "m3u"},
      {"find", "abba", Path("disk1.txt"), "--loose"},
      {"doubles"},
      {"doubles", Path("disk1.txt"), "--format"},
      {"compare", Path("disk1.txt"), Path("friend.txt"), "--own"},
      {"compare", Path("disk1.txt"), Path("friend.txt"), "--pairs", Path("p.tsv")},
      {"compare", "-l", Path("disk1.txt"), Path("friend.txt"), "--pairs", "-", "--own-output", "-"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_TRUE(EndedWithUsage(RunCli(args)));
  }
  // The refusal has to come before any work: the pairs file named in one of the cases was never
  // made.
  EXPECT_FALSE(std::filesystem::exists(Path("p.tsv")));
  const CliResult help = RunCli({"--help"});
  for (const char* part : {"find TEXT LIST", "doubles LIST", "--own LIST", "--friend LIST", "--pairs FILE"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

}  // namespace
