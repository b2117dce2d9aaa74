// tunevault-cli as users of other command-line tools expect it: short
// options, "-" for standard output, a hint when --subdirs was likely
// forgotten, and the lists in machine-readable formats, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scan/absolutepath.h"
#include "tests/cli/clirunner.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"

namespace {

class CliShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names with what each format must escape or quote: a comma, double
    // quotes, a tab, a line break, a backslash, UTF-8 and a byte that is
    // not UTF-8.
    tree_.File("music/Abba - SOS.mp3", 3620864);
    tree_.File("music/Crosby, Stills & Nash - Say \"Hi\".mp3", 5);
    tree_.File("music/Intro.mp3", 20000);
    tree_.File("music/sub/Tab\there - Line\nbreak.mp3", 1048576);
    tree_.File("music/sub/Back\\slash - Caf\xC3\xA9.mp3", 2);
    tree_.File("music/sub/Bad\x80 - Song.mp3", 10);
    root_ = tunevault::AbsolutePath(tree_.root(), "/") + "/";
  }
  std::string Path(const std::string& relative) const { return tree_.Path(relative); }
  // The absolute path the formats give for a file of the tree.
  std::string Abs(const std::string& relative) const { return root_ + relative; }

  FixtureTree tree_;
  std::string root_;
};

TEST_F(CliShellTest, ScanFormatsGiveEveryFieldExactly) {
  // In artist order: Abba, Back\slash, Bad\x80, Crosby, Intro.mp3, Tab\there.
  const std::string tsv = "artist\tsong\tsize\tpath\n"
                          "Abba\tSOS\t3620864\t" + Abs("music/Abba - SOS.mp3") + "\n"
                          "Back\\\\slash\tCaf\xC3\xA9\t2\t" + Abs("music/sub/Back\\\\slash - Caf\xC3\xA9.mp3") + "\n"
                          "Bad\x80\tSong\t10\t" + Abs("music/sub/Bad\x80 - Song.mp3") + "\n"
                          "Crosby, Stills & Nash\tSay \"Hi\"\t5\t" + Abs("music/Crosby, Stills & Nash - Say \"Hi\".mp3") + "\n"
                          "Intro.mp3\t\t20000\t" + Abs("music/Intro.mp3") + "\n"
                          "Tab\\there\tLine\\nbreak\t1048576\t" + Abs("music/sub/Tab\\there - Line\\nbreak.mp3") + "\n";
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string csv = "artist,song,size,path\n"
                          "Abba,SOS,3620864," + Abs("music/Abba - SOS.mp3") + "\n"
                          "Back\\slash,Caf\xC3\xA9,2," + Abs("music/sub/Back\\slash - Caf\xC3\xA9.mp3") + "\n"
                          "Bad" + fffd + ",Song,10," + Abs("music/sub/Bad" + fffd + " - Song.mp3") + "\n"
                          "\"Crosby, Stills & Nash\",\"Say \"\"Hi\"\"\",5,\"" +
                          Abs("music/Crosby, Stills & Nash - Say \"\"Hi\"\".mp3") + "\"\n"
                          "Intro.mp3,,20000," + Abs("music/Intro.mp3") + "\n"
                          "Tab\there,\"Line\nbreak\",1048576,\"" + Abs("music/sub/Tab\there - Line\nbreak.mp3") + "\"\n";
  const std::string json =
      "[\n"
      "{\"artist\": \"Abba\", \"song\": \"SOS\", \"size\": 3620864, \"path\": \"" + Abs("music/Abba - SOS.mp3") + "\"},\n"
      "{\"artist\": \"Back\\\\slash\", \"song\": \"Caf\xC3\xA9\", \"size\": 2, \"path\": \"" +
      Abs("music/sub/Back\\\\slash - Caf\xC3\xA9.mp3") + "\"},\n"
      "{\"artist\": \"Bad" + fffd + "\", \"song\": \"Song\", \"size\": 10, \"path\": \"" +
      Abs("music/sub/Bad" + fffd + " - Song.mp3") + "\"},\n"
      "{\"artist\": \"Crosby, Stills & Nash\", \"song\": \"Say \\\"Hi\\\"\", \"size\": 5, \"path\": \"" +
      Abs("music/Crosby, Stills & Nash - Say \\\"Hi\\\".mp3") + "\"},\n"
      "{\"artist\": \"Intro.mp3\", \"song\": \"\", \"size\": 20000, \"path\": \"" + Abs("music/Intro.mp3") + "\"},\n"
      "{\"artist\": \"Tab\\there\", \"song\": \"Line\\nbreak\", \"size\": 1048576, \"path\": \"" +
      Abs("music/sub/Tab\\there - Line\\nbreak.mp3") + "\"}\n"
      "]\n";
  std::string uriRoot;  // the root as a file: URI path
  for (const char c : root_) uriRoot += c == ' ' ? std::string("%20") : std::string(1, c);
  const std::string m3u = "#EXTM3U\n"
                          "#EXTINF:-1,Abba - SOS\n" + Abs("music/Abba - SOS.mp3") + "\n"
                          // A playlist reader cuts a name at a backslash: such a name goes
                          // as a file: URI.
                          "#EXTINF:-1,Back\\slash - Caf\xC3\xA9\n"
                          "file://" + uriRoot + "music/sub/Back%5Cslash%20-%20Caf%C3%A9.mp3\n"
                          "#EXTINF:-1,Bad\x80 - Song\n" + Abs("music/sub/Bad\x80 - Song.mp3") + "\n"
                          "#EXTINF:-1,Crosby, Stills & Nash - Say \"Hi\"\n" +
                          Abs("music/Crosby, Stills & Nash - Say \"Hi\".mp3") + "\n"
                          "#EXTINF:-1,Intro.mp3\n" + Abs("music/Intro.mp3") + "\n"
                          "#EXTINF:-1,Tab\there - Line?break\n"
                          "file://" + uriRoot + "music/sub/Tab%09here%20-%20Line%0Abreak.mp3\n";
  const struct {
    std::string format, bytes;
  } cases[] = {{"tsv", tsv}, {"csv", csv}, {"json", json}, {"m3u", m3u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const CliResult result = RunCli({"scan", "--subdirs", "--format", c.format, Path("music")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.bytes);
    EXPECT_EQ(result.err, "6 files, 4.47 Mb\n");
    // The same bytes to a file; a relative FOLDER gives the same absolute
    // paths.
    const CliResult toFile =
        RunCli({"scan", "-s", "--format=" + c.format, "-o", "out." + c.format, "./music/"}, tree_.root());
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadWholeFile(Path("out." + c.format)), c.bytes);
  }
  // The sort key applies as to the list (the largest last); "list" is the
  // list itself.
  const CliResult bySize = RunCli({"scan", "-s", "--sort", "size", "--format", "tsv", Path("music")});
  EXPECT_TRUE(bySize.out.ends_with("\nAbba\tSOS\t3620864\t" + Abs("music/Abba - SOS.mp3") + "\n")) << bySize.out;
  EXPECT_EQ(RunCli({"scan", "-s", "--format", "list", Path("music")}).out, RunCli({"scan", "-s", Path("music")}).out);
  // An empty scan gives the header alone.
  tree_.Folder("empty");
  EXPECT_EQ(RunCli({"scan", "--format", "csv", Path("empty")}).out, "artist,song,size,path\n");
  // The location tag goes with every record as its list.
  const CliResult tagged = RunCli({"scan", "-t", "Disk, 1", "--format", "csv", "--sort", "size", Path("music")});
  EXPECT_EQ(tagged.out, "artist,song,list,size,path\n"
                        "\"Crosby, Stills & Nash\",\"Say \"\"Hi\"\"\",\"Disk, 1\",5,\"" +
                            Abs("music/Crosby, Stills & Nash - Say \"\"Hi\"\".mp3") + "\"\n"
                        "Intro.mp3,,\"Disk, 1\",20000," + Abs("music/Intro.mp3") + "\n"
                        "Abba,SOS,\"Disk, 1\",3620864," + Abs("music/Abba - SOS.mp3") + "\n");
}

// What scan writes in any format reads back as the list it was written
// from: compared with the song list of the same search, every song pairs,
// but for the name whose byte that is not UTF-8 csv and json write as
// U+FFFD. A playlist keeps its other audio files and their titles.
TEST_F(CliShellTest, ExportsReadBackAsTheListsTheyWereWrittenFrom) {
  tree_.File("music/sub/Blur - Song 2.flac", 3);
  ASSERT_EQ(RunCli({"scan", "-s", "--audio", "-o", Path("list.txt"), Path("music")}).status, 0);
  const struct {
    std::string format, counts;
  } cases[] = {
      {"tsv", "own: 0 left, friend: 0 left, 7 paired (0 loosely)\n"},
      {"m3u", "own: 0 left, friend: 0 left, 7 paired (0 loosely)\n"},
      {"csv", "own: 1 left, friend: 1 left, 6 paired (0 loosely)\n"},
      {"json", "own: 1 left, friend: 1 left, 6 paired (0 loosely)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string exported = Path("export." + c.format);
    ASSERT_EQ(RunCli({"scan", "-s", "--audio", "-t", "Disk 1", "--format", c.format, "-o", exported, Path("music")})
                  .status,
              0);
    const CliResult compared = RunCli({"compare", exported, Path("list.txt"), "--format", "tsv", "--own-output", "-"});
    EXPECT_EQ(compared.status, 0) << compared.err;
    EXPECT_EQ(compared.err, c.counts);
    // The records' list is the tag; a playlist goes by its file name.
    const std::string list = c.format == "m3u" ? "export.m3u" : "Disk 1";
    EXPECT_EQ(compared.out, c.counts.starts_with("own: 0")
                                ? "artist\tsong\tlist\n"
                                : "artist\tsong\tlist\nBad\xEF\xBF\xBD\tSong\t" + list + "\n");
  }

  // A side of several lists, written as records and read back, is those
  // lists again.
  tree_.File("other/Zappa - Peaches.mp3", 1);
  ASSERT_EQ(RunCli({"scan", "-t", "Disk 2", "-o", Path("disk2.txt"), Path("other")}).status, 0);
  WriteWholeFile(Path("none.txt"), "Nobody - Nothing\n");
  const CliResult both = RunCli({"compare", Path("list.txt"), Path("none.txt"), "--own", Path("disk2.txt"),
                                 "--format", "tsv", "--own-output", Path("both.tsv")});
  ASSERT_EQ(both.status, 0) << both.err;
  const CliResult again = RunCli({"compare", Path("both.tsv"), Path("none.txt"), "--format", "tsv", "--own-output", "-"});
  EXPECT_EQ(again.status, 0) << again.err;
  const CliResult first = RunCli({"compare", Path("list.txt"), Path("none.txt"), "--own", Path("disk2.txt"),
                                  "--format", "tsv", "--own-output", "-"});
  EXPECT_EQ(again.out, first.out);
  EXPECT_TRUE(again.out.ends_with("\tlist.txt\nZappa\tPeaches\tDisk 2\n")) << again.out;

  // Records that hold no song are no song list.
  WriteWholeFile(Path("other.csv"), "title,album\nSOS,Arrival\n");
  const CliResult other = RunCli({"compare", Path("other.csv"), Path("list.txt")});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err, "tunevault-cli: " + Path("other.csv") + ": Not a song list\n");
}

TEST_F(CliShellTest, ShortOptionsAndDashDashActAsTheLongOnes) {
  const CliResult longForm =
      RunCli({"scan", "--subdirs", "--tag", "Cd 1", "--output", Path("long.txt"), Path("music")});
  ASSERT_EQ(longForm.status, 0) << longForm.err;
  const std::string list = ReadWholeFile(Path("long.txt"));
  const std::vector<std::vector<std::string>> shortForms = {
      {"scan", "-s", "-t", "Cd 1", "-o", Path("short.txt"), Path("music")},
      {"scan", "-st", "Cd 1", "-o" + Path("short.txt"), Path("music")},
      {"scan", Path("music"), "-so", Path("short.txt"), "-tCd 1"},
      {"scan", "--output=" + Path("short.txt"), "-s", "--tag=Cd 1", "--", Path("music")},
  };
  for (const auto& args : shortForms) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::filesystem::remove(Path("short.txt"));
    const CliResult result = RunCli(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(Path("short.txt")), list);
  }
  // After "--" a folder may begin with '-', and "-o -" is standard output.
  tree_.File("-odd/Odd - One.mp3", 1);
  const CliResult odd = RunCli({"scan", "-o", "-", "--", "-odd"}, tree_.root());
  ASSERT_EQ(odd.status, 0) << odd.err;
  EXPECT_EQ(odd.out.substr(0, odd.out.find("\r\n")), "Odd " + std::string(10, ' ') + " One  ");
  EXPECT_EQ(RunCli({"scan", "-odd"}, tree_.root()).status, 2);  // -o dd: no FOLDER
}

TEST_F(CliShellTest, CommandLinesItCannotTakeExit2) {
  const std::vector<std::vector<std::string>> cases = {
      {"scan", "-x", Path("music")},
      {"scan", "-sx", Path("music")},
      {"scan", Path("music"), "-o"},
      {"scan", "-o", "", Path("music")},
      {"scan", "--format", "xml", Path("music")},
      {"scan", "--format", "TSV", Path("music")},
      {"scan", Path("music"), "--format"},
      {"compare", Path("a.txt"), Path("b.txt"), "--format", "m3u"},
      {"compare", Path("a.txt"), Path("b.txt"), "--format"},
      {"compare", Path("a.txt"), Path("b.txt"), "--own-output", "-", "--friend-output", "-"},
      {"compare", Path("a.txt"), Path("b.txt"), "-s"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_TRUE(EndedWithUsage(RunCli(args)));
  }
}

TEST_F(CliShellTest, AScanThatFindsNothingSaysWhatAnotherOptionWouldFind) {
  tree_.Folder("parent/child");
  tree_.Folder("hidden-only/.cache");
  tree_.Folder("bare");
  tree_.File("flacs/Abba - SOS.flac", 10);
  tree_.File("deep/Artist/Abba - SOS.ogg", 10);
  const std::string note = "tunevault-cli: '" + Path("parent") +
                           "' holds no .mp3 file but has sub-folders; --subdirs would search them\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"scan", Path("parent")}, note + "0 files, 0.00 Mb\n"},
      // One note per folder, before the summary; the other folders' songs count.
      {{"scan", Path("parent"), Path("music")}, note + "3 files, 3.47 Mb\n"},
      // Nothing to say: the sub-folders were searched, there are none (a
      // hidden one is never searched), or files were found.
      {{"scan", "-s", Path("parent")}, "0 files, 0.00 Mb\n"},
      {{"scan", Path("bare")}, "0 files, 0.00 Mb\n"},
      {{"scan", Path("hidden-only")}, "0 files, 0.00 Mb\n"},
      {{"scan", Path("music")}, "3 files, 3.47 Mb\n"},
      // Audio files of other formats, in the folder or, with sub-folders,
      // below it; none to speak of once every audio file is listed.
      {{"scan", Path("flacs")},
       "tunevault-cli: '" + Path("flacs") +
           "' holds no .mp3 file but audio files of other formats; --audio would list them\n0 files, 0.00 Mb\n"},
      {{"scan", "-s", Path("deep")},
       "tunevault-cli: '" + Path("deep") +
           "' holds no .mp3 file in it or below it but audio files of other formats; --audio would list them\n"
           "0 files, 0.00 Mb\n"},
      {{"scan", Path("deep")},
       "tunevault-cli: '" + Path("deep") +
           "' holds no .mp3 file but has sub-folders; --subdirs would search them\n0 files, 0.00 Mb\n"},
      {{"scan", "--audio", Path("flacs")}, "1 files, 0.00 Mb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult result = RunCli(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(CliShellTest, CompareWritesEitherSideToStandardOutputInAnyFormat) {
  ASSERT_EQ(RunCli({"scan", "-s", "-o", Path("own.txt"), Path("music")}).status, 0);
  tree_.File("friend/Abba - SOS.mp3", 1);
  tree_.File("friend/Zappa - Peaches.mp3", 1);
  tree_.File("friend/Queen, The - Say \"Yes\".mp3", 1);
  ASSERT_EQ(RunCli({"scan", "-o", Path("friend.txt"), Path("friend")}).status, 0);

  // Artist, song and the list each came from: a list holds no size in bytes
  // and no path.
  const CliResult csv = RunCli({"compare", Path("own.txt"), Path("friend.txt"), "--format", "csv", "--friend-output",
                                "-", "--own-output", Path("own-left.csv")});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "own: 5 left, friend: 2 left, 1 paired (0 loosely)\n");
  EXPECT_EQ(csv.out, "artist,song,list\n\"Queen, The\",\"Say \"\"Yes\"\"\",friend.txt\nZappa,Peaches,friend.txt\n");
  // The list form writes line breaks as '?'.
  EXPECT_EQ(ReadWholeFile(Path("own-left.csv")),
            "artist,song,list\n"
            "Back\\slash,Caf\xC3\xA9,own.txt\n"
            "Bad\xEF\xBF\xBD,Song,own.txt\n"
            "\"Crosby, Stills & Nash\",\"Say \"\"Hi\"\"\",own.txt\n"
            "Intro.mp3,,own.txt\n"
            "Tab\there,Line?break,own.txt\n");

  const struct {
    std::string format, bytes;
  } cases[] = {
      {"tsv", "artist\tsong\tlist\nQueen, The\tSay \"Yes\"\tfriend.txt\nZappa\tPeaches\tfriend.txt\n"},
      {"json",
       "[\n{\"artist\": \"Queen, The\", \"song\": \"Say \\\"Yes\\\"\", \"list\": \"friend.txt\"},\n{\"artist\": "
       "\"Zappa\", \"song\": \"Peaches\", \"list\": \"friend.txt\"}\n]\n"},
  };
  for (const auto& c : cases) {
    const CliResult result =
        RunCli({"compare", Path("own.txt"), Path("friend.txt"), "--format=" + c.format, "--friend-output=-"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.bytes);
  }
  // The list form, as the file would hold it.
  ASSERT_EQ(RunCli({"compare", Path("own.txt"), Path("friend.txt"), "--own-output", Path("own-left.txt")}).status, 0);
  EXPECT_EQ(RunCli({"compare", Path("own.txt"), Path("friend.txt"), "--own-output", "-"}).out,
            ReadWholeFile(Path("own-left.txt")));

  // When the other side cannot be written, nothing goes to standard output.
  const CliResult failed = RunCli({"compare", Path("own.txt"), Path("friend.txt"), "--own-output", "-",
                                   "--friend-output", Path("no/such/folder/x.txt")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
}

}  // namespace

namespace {

// --audio lists every audio file beside the MP3s, and the records then say
// which format each is; without it the scan is what it always was, other
// files or not.
TEST(CliAudioTest, AudioListsEveryFormatAndTheRecordsSayWhich) {
  FixtureTree tree;
  tree.File("m/Abba - SOS.mp3", 3620864);
  tree.File("m/Blur - Song 2.FLAC", 1048576);
  tree.File("m/sub/Cure - Lovesong.m4a", 131072);
  tree.File("m/sub/Dido.Opus", 5243);
  tree.File("m/cover.jpg", 100);
  tree.File("m/Live.flac.txt", 100);
  FixtureTree mp3s;
  mp3s.File("m/Abba - SOS.mp3", 3620864);
  mp3s.Folder("m/sub");
  const std::string root = tunevault::AbsolutePath(tree.root(), "/") + "/";

  for (const char* format : {"list", "tsv", "csv", "json", "m3u"}) {
    SCOPED_TRACE(format);
    std::string want = RunCli({"scan", "-s", "--format", format, mp3s.Path("m")}).out;
    for (size_t at; (at = want.find(mp3s.root())) != std::string::npos;) want.replace(at, mp3s.root().size(), root);
    EXPECT_EQ(RunCli({"scan", "-s", "--format", format, tree.Path("m")}).out, want);
  }

  const CliResult tsv = RunCli({"scan", "-s", "--audio", "--format", "tsv", tree.Path("m")});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(tsv.out, "artist\tsong\tsize\tpath\tformat\n"
                     "Abba\tSOS\t3620864\t" + root + "m/Abba - SOS.mp3\tmp3\n"
                     "Blur\tSong 2\t1048576\t" + root + "m/Blur - Song 2.FLAC\tflac\n"
                     "Cure\tLovesong\t131072\t" + root + "m/sub/Cure - Lovesong.m4a\tm4a\n"
                     "Dido.Opus\t\t5243\t" + root + "m/sub/Dido.Opus\topus\n");
  EXPECT_EQ(tsv.err, "4 files, 4.58 Mb\n");
  const CliResult json = RunCli({"scan", "--audio", "--format", "json", tree.Path("m")});
  EXPECT_EQ(json.out, "[\n"
                      "{\"artist\": \"Abba\", \"song\": \"SOS\", \"size\": 3620864, \"path\": \"" + root +
                      "m/Abba - SOS.mp3\", \"format\": \"mp3\"},\n"
                      "{\"artist\": \"Blur\", \"song\": \"Song 2\", \"size\": 1048576, \"path\": \"" + root +
                      "m/Blur - Song 2.FLAC\", \"format\": \"flac\"}\n"
                      "]\n");
  EXPECT_EQ(RunCli({"scan", "--audio", "--format", "csv", tree.Path("empty")}).status, 1);
  tree.Folder("empty");
  EXPECT_EQ(RunCli({"scan", "--audio", "--format", "csv", tree.Path("empty")}).out, "artist,song,size,path,format\n");
  const CliResult m3u = RunCli({"scan", "-s", "--audio", "--format", "m3u", tree.Path("m")});
  EXPECT_EQ(m3u.out, "#EXTM3U\n"
                     "#EXTINF:-1,Abba - SOS\n" + root + "m/Abba - SOS.mp3\n"
                     "#EXTINF:-1,Blur - Song 2\n" + root + "m/Blur - Song 2.FLAC\n"
                     "#EXTINF:-1,Cure - Lovesong\n" + root + "m/sub/Cure - Lovesong.m4a\n"
                     "#EXTINF:-1,Dido.Opus\n" + root + "m/sub/Dido.Opus\n");
  // The song list: the names cut without their extensions, the MP3's as ever.
  const CliResult list = RunCli({"scan", "-s", "--audio", tree.Path("m")});
  EXPECT_TRUE(list.out.starts_with("Abba " + std::string(14, ' ') + " SOS" + std::string(7, ' ') + "\r\nBlur " +
                                    std::string(14, ' ') + " Song 2" + std::string(4, ' ') + "\r\n"))
      << list.out;
  EXPECT_EQ(RunCli({"scan", "--audio=yes", tree.Path("m")}).status, 2);
  // The hint names what was looked for.
  EXPECT_NE(RunCli({"scan", "--audio", tree.Path("")}).err.find("holds no audio file but has sub-folders"),
            std::string::npos);
}

}  // namespace
