// tunevault-cli catalogue, find/doubles/compare --catalogue and give, run as
// a user runs them, with the catalogue, the scan cache and the system's
// disk links all in folders of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/clirunner.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/taggedmp3.h"

namespace {

// Builds a small music collection in a fixture tree, runs the command-line program on it and
// checks the exit status, both output streams and the files left behind. SetUp points the
// program's data, cache and disk-link folders into the tree, so a command sees the catalogue that
// earlier commands of the same test wrote, and their order matters. A disk is a plain folder here:
// renaming or emptying it stands for unplugging, while MakeDisk and ForgetDisk give the tree's
// file system a UUID and label or take them away. Expected sizes and counts follow from the five
// songs SetUp writes.
class DisksCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", tree_.Path("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", tree_.Path("cache").c_str(), 1);
    ::setenv("TUNEVAULT_DISK_ROOT", tree_.Path("root").c_str(), 1);
    // Both link folders start empty, so until MakeDisk adds links a disk has no UUID to be known
    // by, and the uuid column of the listing stays empty.
    tree_.Folder("root/dev/disk/by-uuid");
    tree_.Folder("root/dev/disk/by-label");
    // The tagged files have names that tell nothing, such as 01.mp3, so artist and song must come
    // from the tag; the files given null have no tag and must be read from their "Artist - Song"
    // name. SOS is in both folders to make exactly one double.
    Song("one/Abba/Gold", "01.mp3", "Abba", "SOS");
    Song("one/Abba/Gold", "02.mp3", "Abba", "Waterloo");
    Song("one/Queen", "Queen - Bohemian Rhapsody.mp3", nullptr, nullptr);
    Song("two", "x.mp3", "Abba", "SOS");
    Song("two", "Yes - Owner.mp3", nullptr, nullptr);
    // Waterloo is in folder one and Else is in neither, so against all five songs one pair comes
    // off, leaving four own songs and one of the friend's.
    WriteWholeFile(tree_.Path("friend.txt"), "Abba - Waterloo\r\nSomeone - Else\r\n");
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("TUNEVAULT_DISK_ROOT");
  }

  void Song(const std::string& folder, const std::string& name, const char* artist, const char* title) {
    // The name is appended as it is, so the path Folder returns has to end in a separator.
    const std::string path = tree_.Folder(folder) + name;
    taggedmp3::WriteMp3(path);
    // An ID3v1 tag is 128 bytes long, which is why tagged songs are expected at 2630 bytes and
    // untagged ones at 2502. The title is not looked at when the artist is null.
    if (artist != nullptr) taggedmp3::TagId3v1(path, artist, title);
  }

  // Makes the folder's file system a disk with this UUID and label, as the
  // system's links say: a block device node of the folder's device.
  bool MakeDisk(const std::string& uuid, const std::string& label) {
    struct stat info{};
    if (::stat(tree_.root().c_str(), &info) != 0) return false;
    const std::string node = tree_.Path("root/dev/node-" + uuid);
    // The folder's st_dev becomes the node's own device number, which is what ties the links to
    // the file system holding the songs. Making a block node needs privileges, so for an ordinary
    // user this returns false and the test is skipped.
    if (::mknod(node.c_str(), S_IFBLK | 0600, info.st_dev) != 0) return false;
    // A link cannot be made over an existing name, so one for the same UUID goes first. Label
    // links get no such removal: call ForgetDisk before using a label again. The targets are
    // relative, and two steps up from by-uuid or by-label is root/dev, where the node is.
    std::filesystem::remove(tree_.Path("root/dev/disk/by-uuid/" + uuid));
    tree_.Link("../../node-" + uuid, "root/dev/disk/by-uuid/" + uuid);
    if (!label.empty()) tree_.Link("../../node-" + uuid, "root/dev/disk/by-label/" + label);
    return true;
  }
  // Drops the link of this UUID and all label links, whichever disk they were made for. The device
  // node stays, which does no harm to a later MakeDisk with another UUID because the UUID is part
  // of the node's name.
  void ForgetDisk(const std::string& uuid) {
    std::filesystem::remove(tree_.Path("root/dev/disk/by-uuid/" + uuid));
    for (const auto& entry : std::filesystem::directory_iterator(tree_.Path("root/dev/disk/by-label")))
      std::filesystem::remove(entry.path());
  }

  // The tree's root is passed along as the place to run in, which lets a test name a folder as
  // plain "two".
  CliResult Run(std::vector<std::string> args) { return RunCli(args, tree_.root()); }
  std::string Path(const std::string& relative) const { return tree_.Path(relative); }

  FixtureTree tree_;
};

TEST_F(DisksCliTest, AddListRescanRemoveAndExport) {
  CliResult added = Run({"catalogue", "add", Path("one"), "--label", "Disk 1"});
  ASSERT_EQ(added.status, 0) << added.err;
  // Two tagged songs and one untagged make 2 * 2630 + 2502 = 7762 bytes, shown as 0.01 Mb.
  EXPECT_EQ(added.err, "added disk 'Disk 1': 3 songs, 0.01 Mb\n");
  added = Run({"catalogue", "add", "two"});  // relative, labelled by its folder's name
  ASSERT_EQ(added.status, 0) << added.err;

  const CliResult list = Run({"catalogue", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::string head = "label\tsongs\tsize\tcapacity\tfree\tscanned\tmounted\tuuid\tfolder\n";
  ASSERT_EQ(list.out.substr(0, head.size()), head);
  EXPECT_NE(list.out.find("\nDisk 1\t3\t"), std::string::npos) << list.out;
  // The end of the row reads mounted 1, an empty uuid, then the folder.
  EXPECT_NE(list.out.find("\t1\t\t" + Path("one") + "\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\ntwo\t2\t"), std::string::npos) << list.out;
  const CliResult json = Run({"catalogue", "list", "--format", "json"});
  EXPECT_NE(json.out.find("{\"label\": \"Disk 1\", \"songs\": 3, \"size\": "), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"mounted\": true"), std::string::npos);

  const CliResult exported = Run({"catalogue", "export", "--format", "csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out.substr(0, exported.out.find('\n')),
            "artist,song,list,size,path,format,codec,lossless,bitrate,samplerate,bits,duration,album,track,problem");
  // The songs' audio properties are kept with them.
  EXPECT_NE(exported.out.find("\nAbba,SOS,Disk 1,2630," + Path("one/Abba/Gold/01.mp3") + ",mp3,mp3,0,128,44100,,0.164,,,\n"),
            std::string::npos)
      << exported.out;
  // This song has no tag: its names come from the file name, and its size is 128 bytes below that
  // of the tagged ones.
  EXPECT_NE(exported.out.find("\nQueen,Bohemian Rhapsody,Disk 1,2502,"), std::string::npos);
  EXPECT_EQ(exported.err, "5 songs on 2 disks\n");

  // The same folder again, and a label taken.
  EXPECT_EQ(Run({"catalogue", "add", Path("one")}).status, 1);
  // The folder is new to the catalogue, so the label alone can be the reason for the refusal. The
  // add of folder one above is the opposite case: its default label "one" is free, and the folder
  // is what is refused.
  tree_.Folder("three");
  Song("three", "a.mp3", "A", "B");
  const CliResult taken = Run({"catalogue", "add", Path("three"), "--label", "two"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_NE(taken.err.find("a disk labelled 'two' is in the catalogue already"), std::string::npos) << taken.err;

  Song("one/Abba/Gold", "03.mp3", "Abba", "Fernando");
  const CliResult rescanned = Run({"catalogue", "rescan", "Disk 1"});
  ASSERT_EQ(rescanned.status, 0) << rescanned.err;
  EXPECT_EQ(rescanned.err, "scanned disk 'Disk 1' again: 4 songs, 0.01 Mb (it had 3 songs)\n");

  const CliResult removed = Run({"catalogue", "remove", "two"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  // Disk 1 has its three songs and Fernando, so four are left once "two" is gone. The count also
  // shows that neither refused add left songs behind.
  EXPECT_EQ(Run({"catalogue", "export"}).err, "4 songs on 1 disk\n");
  // A well-formed command about a label that is no longer there fails with 1; the two commands
  // after it are malformed and get the usage text.
  EXPECT_EQ(Run({"catalogue", "remove", "two"}).status, 1);
  EXPECT_TRUE(EndedWithUsage(Run({"catalogue", "rescan"})));
  EXPECT_TRUE(EndedWithUsage(Run({"catalogue", "list", "--format", "m3u"})));
}

// A disk unplugged, a mount point left empty, a folder emptied: the rescan
// says so, exits 1 and keeps the songs.
TEST_F(DisksCliTest, ARescanNeverEmptiesADiskThatIsNotThere) {
  ASSERT_EQ(Run({"catalogue", "add", Path("two")}).status, 0);
  // Kept to compare at the end, after three failed rescans, so that a change to any exported field
  // would show, not just a lost song.
  const std::string before = Run({"catalogue", "export"}).out;
  std::filesystem::rename(Path("two"), Path("gone"));
  CliResult rescan = Run({"catalogue", "rescan", "two"});
  EXPECT_EQ(rescan.status, 1);
  EXPECT_EQ(rescan.err, "tunevault-cli: disk 'two' is not plugged in: " + Path("two") +
                            " is not there; the 2 songs of disk 'two' are kept\n");
  // The disk stays listed with mounted 0 while its folder is missing.
  EXPECT_NE(Run({"catalogue", "list"}).out.find("\t0\t\t" + Path("two") + "\n"), std::string::npos);
  // The folder is back but holds nothing, as a mount point does when its disk is not mounted.
  tree_.Folder("two");
  rescan = Run({"catalogue", "rescan", "two"});
  EXPECT_EQ(rescan.status, 1);
  EXPECT_NE(rescan.err.find(Path("two") + " is empty; the 2 songs"), std::string::npos) << rescan.err;
  // One file that is no song takes the folder past the check for emptiness, so the refusal has to
  // come from the scan finding no songs.
  tree_.File("two/notes.txt", 10);
  rescan = Run({"catalogue", "rescan", "two"});
  EXPECT_EQ(rescan.status, 1);
  EXPECT_NE(rescan.err.find("no song found in " + Path("two") + "; the 2 songs of disk 'two' are kept"),
            std::string::npos)
      << rescan.err;
  EXPECT_EQ(Run({"catalogue", "export"}).out, before);
}

TEST_F(DisksCliTest, ADiskIsKnownByItsFileSystemsUuidAndLabel) {
  // The doubled backslash puts the four characters \x20 into the link's name, the way udev writes
  // a space in a label; the program has to turn them back, giving 'My Music'.
  if (!MakeDisk("1111-AAAA", "My\\x20Music")) GTEST_SKIP() << "cannot make device nodes here";
  CliResult added = Run({"catalogue", "add", Path("one")});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err, "added disk 'My Music': 3 songs, 0.01 Mb\n");
  EXPECT_NE(Run({"catalogue", "list"}).out.find("\t1\t1111-AAAA\t" + Path("one") + "\n"), std::string::npos);

  // Another file system at the same place is another disk.
  ForgetDisk("1111-AAAA");
  // The empty label makes no label link, so the new file system differs from the old by its UUID
  // and has no label of its own.
  ASSERT_TRUE(MakeDisk("2222-BBBB", ""));
  const CliResult rescan = Run({"catalogue", "rescan", "My Music"});
  EXPECT_EQ(rescan.status, 1);
  EXPECT_EQ(rescan.err, "tunevault-cli: " + Path("one") +
                            " holds another disk now (UUID 2222-BBBB, not 1111-AAAA); the 3 songs of disk 'My Music' "
                            "are kept\n");
  // The folder is there and full of songs, yet mounted is 0, because the UUID found there is not
  // the one kept for the disk.
  EXPECT_NE(Run({"catalogue", "list"}).out.find("\t0\t1111-AAAA\t"), std::string::npos);
  // Without UUIDs a second add of the same folder is refused; here it succeeds, since the file
  // system at that place counts as a different disk.
  added = Run({"catalogue", "add", Path("one"), "--label", "Other"});
  EXPECT_EQ(added.status, 0) << added.err;
}

TEST_F(DisksCliTest, FindDoublesAndCompareOverTheCatalogueNameDiskAndPath) {
  ASSERT_EQ(Run({"catalogue", "add", Path("one"), "--label", "Disk 1"}).status, 0);
  ASSERT_EQ(Run({"catalogue", "add", Path("two"), "--label", "Disk 2"}).status, 0);
  const std::string head =
      "artist\tsong\tlist\tsize\tpath\tformat\tcodec\tlossless\tbitrate\tsamplerate\tbits\tduration\talbum\ttrack\tproblem\n";
  // The columns after the path, from format to problem. The empty ones are bits, album, track and
  // problem.
  const std::string properties = "\tmp3\tmp3\t0\t128\t44100\t\t0.164\t\t\t\n";
  const CliResult found = Run({"find", "sos", "--catalogue"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, head + "Abba\tSOS\tDisk 1\t2630\t" + Path("one/Abba/Gold/01.mp3") + properties +
                           "Abba\tSOS\tDisk 2\t2630\t" + Path("two/x.mp3") + properties);
  EXPECT_EQ(Run({"find", "nothing like it", "--catalogue"}).status, 1);
  // A list beside the catalogue.
  const CliResult withList = Run({"find", "else", "--catalogue", Path("friend.txt")});
  // An entry from a text list has no file behind it: its size is 0 and the columns from path on
  // are empty, but they are still written so that all rows have the same columns.
  EXPECT_EQ(withList.out, head + "Someone\tElse\tfriend.txt\t0\t\t\t\t\t\t\t\t\t\t\t\n");

  const CliResult doubles = Run({"doubles", "--catalogue", "--format", "json"});
  ASSERT_EQ(doubles.status, 0) << doubles.err;
  // Begins with the quote that closes the path. Numbers that are not known are null, while unknown
  // texts are empty strings.
  const std::string jsonProperties =
      "\", \"format\": \"mp3\", \"codec\": \"mp3\", \"lossless\": false, \"bitrate\": 128, \"samplerate\": 44100, "
      "\"bits\": null, \"duration\": 0.164, \"album\": \"\", \"track\": null, \"problem\": \"\"}";
  EXPECT_EQ(doubles.out, "[\n"
                         "{\"artist\": \"Abba\", \"song\": \"SOS\", \"list\": \"Disk 1\", \"size\": 2630, \"path\": \"" +
                             Path("one/Abba/Gold/01.mp3") + jsonProperties + ",\n" +
                             "{\"artist\": \"Abba\", \"song\": \"SOS\", \"list\": \"Disk 2\", \"size\": 2630, \"path\": \"" +
                             Path("two/x.mp3") + jsonProperties + "\n]\n");
  EXPECT_EQ(doubles.err, "1 song held more than once (2 entries)\n");

  // The catalogue takes the place of the own list, so the one list named on the command line is
  // the friend's.
  const CliResult compared =
      Run({"compare", "--catalogue", Path("friend.txt"), "--format", "tsv", "--own-output", "-"});
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_NE(compared.out.find("Queen\tBohemian Rhapsody\tDisk 1\t2502\t" + Path("one/Queen/Queen - Bohemian Rhapsody.mp3")),
            std::string::npos)
      << compared.out;
  // Waterloo is in both the catalogue and friend.txt, so it is paired off and must not be among
  // the songs left.
  EXPECT_EQ(compared.out.find("Waterloo"), std::string::npos);
  const CliResult theirs = Run({"compare", "--catalogue", Path("friend.txt"), "--format", "tsv", "--friend-output", "-"});
  EXPECT_EQ(theirs.out, "artist\tsong\tlist\nSomeone\tElse\tfriend.txt\n");
}

TEST_F(DisksCliTest, GiveCopiesWhatTheFriendLacksFromTheDisksPluggedIn) {
  ASSERT_EQ(Run({"catalogue", "add", Path("one"), "--label", "Disk 1"}).status, 0);
  ASSERT_EQ(Run({"catalogue", "add", Path("two"), "--label", "Disk 2"}).status, 0);
  // Disk 2 stays in the catalogue, but its two songs can no longer be read from its folder.
  std::filesystem::rename(Path("two"), Path("unplugged"));
  // A file there already is never replaced.
  tree_.Folder("stick/Abba/Gold");
  // Four bytes of text stand where SOS from Disk 1 would go, since copies keep their path below
  // the disk's folder. An overwrite would show in the content.
  WriteWholeFile(Path("stick/Abba/Gold/01.mp3"), "mine");

  const CliResult dry = Run({"give", Path("friend.txt"), "--catalogue", "--to", Path("stick"), "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "#EXTM3U\n#EXTINF:-1,Queen - Bohemian Rhapsody\n" + Path("one/Queen/Queen - Bohemian Rhapsody.mp3") +
                         "\n");
  // Five songs less Waterloo make four: Bohemian Rhapsody to copy, SOS of Disk 1 there already,
  // and the two of Disk 2 out of reach.
  EXPECT_EQ(dry.err, "4 songs the friend lacks: 1 to copy (0.00 Mb) to " + Path("stick") +
                         ", 1 there already\ntunevault-cli: 2 songs on disks not plugged in: Disk 2 (2)\n");
  EXPECT_FALSE(std::filesystem::exists(Path("stick/Queen")));

  const CliResult given =
      Run({"give", Path("friend.txt"), "--catalogue", "--to", Path("stick"), "--m3u", Path("given.m3u")});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(ReadWholeFile(Path("stick/Queen/Queen - Bohemian Rhapsody.mp3")),
            ReadWholeFile(Path("one/Queen/Queen - Bohemian Rhapsody.mp3")));
  EXPECT_EQ(ReadWholeFile(Path("stick/Abba/Gold/01.mp3")), "mine");
  // The playlist names the songs where they lie on the disks, not the copies, so the real run
  // writes the same bytes as the dry run printed.
  EXPECT_EQ(ReadWholeFile(Path("given.m3u")), dry.out);
  // Nothing but whole files: no temporary is left.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("stick")))
    EXPECT_EQ(entry.path().filename().string().find(".tunevault"), std::string::npos) << entry.path();
  // Without --to there is nowhere to copy to: status 2, not the 1 of a command that was understood
  // but failed.
  EXPECT_EQ(Run({"give", Path("friend.txt"), "--catalogue"}).status, 2);
}

}  // namespace
