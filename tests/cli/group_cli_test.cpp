// tunevault-cli group, run as a user runs it: several people's lists side
// by side, loose match, a person of several lists, what one person lacks
// and from whom, its outputs and its mistakes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "listfile/songlist.h"
#include "table/songtable.h"
#include "tests/cli/clirunner.h"
#include "tests/scan/fixturetree.h"

namespace {

using Entries = std::vector<tunevault::SongEntry>;

// Each test gets fresh files: four small song lists that overlap only in part, so that a group has
// songs held by one person and songs held by several. Some overlaps differ in spelling: Björk
// against BJORK, The Beatles against Beatles. Those count as separate songs in an exact group and
// as one in a loose group. The expected texts below depend on the order of these entries, so a
// change here changes nearly all of them.
class GroupCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("keep.txt", 0);
    // Only the two disks carry a tag. A tagged list is headed by its tag, "Disk 1", and an
    // untagged one by its file name, "bob.txt". The blanks around the names do not appear in a
    // group's output.
    Write("disk1.txt", {{"Abba ", " SOS"}, {"Björk ", " Jóga"}, {"The Beatles ", " Help!"}}, "Disk 1");
    Write("disk2.txt", {{"Queen ", " Bohemian Rhapsody"}, {"Abba ", " SOS"}}, "Disk 2");
    Write("bob.txt", {{"BJORK ", " joga"}, {"Queen ", " Bohemian Rhapsody"}, {"Yes ", " Owner"}}, "");
    Write("cid.txt", {{"Beatles ", " Help!"}, {"Yes ", " Owner"}, {"Doors ", " Riders"}}, "");
  }
  std::string Path(const std::string& relative) const { return tree_.Path(relative); }

  // The lists go through the program's own writer, so the tests read what a saved list really
  // holds. Songs fill the table from row 1, hence the i + 1, while the writer is given the plain
  // count of entries.
  void Write(const std::string& name, const Entries& entries, const std::string& tag) {
    tunevault::SongTable table(2);
    for (size_t i = 0; i < entries.size(); ++i) {
      table.SetCellText(0, static_cast<int>(i + 1), entries[i].artist);
      table.SetCellText(1, static_cast<int>(i + 1), entries[i].song);
    }
    int width = 0;
    // A failed ASSERT leaves only this helper, and SetUp would go on to the next list.
    ASSERT_TRUE(tunevault::WriteSongList(Path(name), table, static_cast<int>(entries.size()), tag, width).ok());
  }

  FixtureTree tree_;
};

// A search's export read back tells each song's size: that person's field
// holds it, in bytes; a song list tells none, and keeps the mark.
TEST_F(GroupCliTest, APersonsFieldHoldsTheSizeWhereTheirListTellsIt) {
  tree_.File("music/Abba - SOS.mp3", 3000);
  tree_.File("music/Queen - Bohemian Rhapsody.mp3", 5000);
  const CliResult scan = RunCli({"scan", Path("music"), "--format", "tsv", "-o", Path("ann.tsv")});
  ASSERT_EQ(scan.status, 0) << scan.err;
  // Ann's list comes from a real scan, so it knows sizes, and Bob's does not. Queen is held by
  // both and shows the two kinds of field in one record: 5000 for Ann, yes for Bob.
  const CliResult tsv = RunCli({"group", Path("ann.tsv"), Path("bob.txt")});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(tsv.out,
            "artist\tsong\tholders\tann.tsv\tbob.txt\n"
            "Abba\tSOS\t1\t3000\t\n"
            "Queen\tBohemian Rhapsody\t2\t5000\tyes\n"
            "BJORK\tjoga\t1\t\tyes\n"
            "Yes\tOwner\t1\t\tyes\n");
  // Bob already holds Queen, so only Abba is left. He is the one asking and gets no field of his
  // own, and the size is a bare number in json, not a quoted string.
  const CliResult json = RunCli({"group", "--for", Path("bob.txt"), Path("ann.tsv"), "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n"
            "{\"artist\": \"Abba\", \"song\": \"SOS\", \"holders\": 1, \"from\": \"ann.tsv\", \"ann.tsv\": 3000}\n"
            "]\n");
}

TEST_F(GroupCliTest, OneRecordASongWithAFieldForEachPerson) {
  // The three lists hold nine entries, and only "Yes - Owner" is in two of them with the same
  // spelling. That makes 8 songs, 7 of them held by one person. Records come in the order the
  // songs are first met, list by list.
  const CliResult exact = RunCli({"group", Path("disk1.txt"), Path("bob.txt"), Path("cid.txt")});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.out,
            "artist\tsong\tholders\tDisk 1\tbob.txt\tcid.txt\n"
            "Abba\tSOS\t1\tyes\t\t\n"
            "Björk\tJóga\t1\tyes\t\t\n"
            "The Beatles\tHelp!\t1\tyes\t\t\n"
            "BJORK\tjoga\t1\t\tyes\t\n"
            "Queen\tBohemian Rhapsody\t1\t\tyes\t\n"
            "Yes\tOwner\t2\t\tyes\tyes\n"
            "Beatles\tHelp!\t1\t\t\tyes\n"
            "Doors\tRiders\t1\t\t\tyes\n");
  EXPECT_EQ(exact.err, "8 songs, 3 people: 0 held by all, 7 by one only\n");

  // Loose match joins the spellings, as a loose compare pairs them; a
  // person's lists join as one, under the name given.
  const CliResult loose = RunCli({"group", "--loose", "--person", "Ann", Path("disk1.txt"), Path("disk2.txt"),
                                  "--format", "csv", Path("bob.txt"), Path("cid.txt"), "--person", "Cid"});
  // The last --person has no list after it, and that alone fails the whole command with status 2.
  // The next command is the same without it.
  ASSERT_EQ(loose.status, 2) << "a --person without lists";
  // The --format between the lists ends Ann's run, so bob.txt and cid.txt stand as people of their
  // own. Abba is on both of Ann's disks and still counts one holder. A joined song keeps the
  // spelling met first, so Bob's BJORK goes under Björk.
  const CliResult joined = RunCli({"group", "-l", "--person", "Ann", Path("disk1.txt"), Path("disk2.txt"),
                                   "--format", "csv", Path("bob.txt"), Path("cid.txt")});
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out,
            "artist,song,holders,Ann,bob.txt,cid.txt\n"
            "Abba,SOS,1,yes,,\n"
            "Björk,Jóga,2,yes,yes,\n"
            "The Beatles,Help!,2,yes,,yes\n"
            "Queen,Bohemian Rhapsody,2,yes,yes,\n"
            "Yes,Owner,2,,yes,yes\n"
            "Doors,Riders,1,,,yes\n");
  EXPECT_EQ(joined.err, "6 songs, 3 people: 0 held by all, 2 by one only\n");

  // Two lists of one name get fields of their own; json gives holdings as
  // true and null.
  const CliResult twice = RunCli({"group", Path("bob.txt"), Path("bob.txt"), "--format", "json"});
  ASSERT_EQ(twice.status, 0) << twice.err;
  // The search starts at 2 to skip the "[\n" that opens the array, so the text compared ends with
  // the first record.
  EXPECT_EQ(twice.out.substr(0, twice.out.find('\n', 2) + 1),
            "[\n{\"artist\": \"BJORK\", \"song\": \"joga\", \"holders\": 2, \"bob.txt\": true, \"bob.txt (2)\": true},\n");
}

TEST_F(GroupCliTest, ForWritesWhatOnePersonLacksAndFromWhom) {
  // Songs the first person holds in any spelling are not on it.
  const CliResult loose = RunCli({"group", "--for", Path("disk1.txt"), Path("bob.txt"), Path("cid.txt"), "-l"});
  ASSERT_EQ(loose.status, 0) << loose.err;
  EXPECT_EQ(loose.out,
            "artist\tsong\tholders\tfrom\tbob.txt\tcid.txt\n"
            "Queen\tBohemian Rhapsody\t1\tbob.txt\tyes\t\n"
            "Yes\tOwner\t2\tbob.txt, cid.txt\tyes\tyes\n"
            "Doors\tRiders\t1\tcid.txt\t\tyes\n");
  EXPECT_EQ(loose.err, "3 songs Disk 1 lacks, held by the others\n");

  // --for the NAME of a --person takes that person, first, wherever it
  // stands; the exact group keeps other spellings apart.
  const CliResult named = RunCli({"group", Path("cid.txt"), "--for", "Ann", "--person", "Ann", Path("disk1.txt"),
                                  Path("disk2.txt"), "-o", Path("to get.tsv")});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(ReadWholeFile(Path("to get.tsv")),
            "artist\tsong\tholders\tfrom\tcid.txt\n"
            "Beatles\tHelp!\t1\tcid.txt\tyes\n"
            "Yes\tOwner\t1\tcid.txt\tyes\n"
            "Doors\tRiders\t1\tcid.txt\tyes\n");
}

TEST_F(GroupCliTest, ListsThatCannotBeReadAndCommandLinesItDoesNotUnderstand) {
  // The first list can be read and the second cannot. The command must still write no record and
  // leave no output file behind. Status 1 sets this apart from the status 2 of a command line that
  // is wrong.
  const CliResult missing =
      RunCli({"group", Path("disk1.txt"), Path("none.txt"), "-o", Path("out.tsv")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "tunevault-cli: " + Path("none.txt") + ": File not found\n");
  EXPECT_NE(::access(Path("out.tsv").c_str(), F_OK), 0);

  // Among these, --loose straight after the name leaves Ann without lists, --for with a single
  // list leaves nobody to get songs from, and two people may not share one name. The forms m3u and
  // list are not for a group.
  const std::vector<std::vector<std::string>> wrong = {
      {"group"},
      {"group", "--person", "Ann"},
      {"group", "--person", "Ann", "--loose", Path("bob.txt")},
      {"group", "--for", Path("bob.txt")},
      {"group", "--for"},
      {"group", Path("bob.txt"), "--format", "m3u"},
      {"group", Path("bob.txt"), "--format", "list"},
      {"group", "--person", "A", Path("bob.txt"), "--person", "A", Path("cid.txt")},
      {"group", Path("bob.txt"), "--for", "a", "--for", "b"},
      {"group", Path("bob.txt"), "--tags"},
      {"group", Path("bob.txt"), "--loose=yes"},
      {"group", Path("bob.txt"), "--output"},
  };
  for (const std::vector<std::string>& args : wrong) {
    // The bare "group" has no second argument, so the trace falls back to the command's name.
    SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
    EXPECT_TRUE(EndedWithUsage(RunCli(args)));
  }
}

}  // namespace
