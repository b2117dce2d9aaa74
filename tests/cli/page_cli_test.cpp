// tunevault-cli --format html: every command that writes records writes
// them as one web page too, to where its records would go, and compare
// writes one page of both sides with what the compare found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/clirunner.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"

namespace {

// The folder serves the scan, and the two lists serve the other commands. Abba stands twice in
// mine.txt and once in friend.txt in other letter case, so one song tests repeats, exact match and
// loose match. Each list also has one song the other lacks.
class PageCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("music/Abba - SOS.mp3", 3 * 1048576);
    tree_.File("music/Queen - Bohemian Rhapsody.mp3", 1000);
    WriteWholeFile(Path("mine.txt"), "Abba - SOS\nQueen - Bohemian Rhapsody\nAbba - SOS\n");
    WriteWholeFile(Path("friend.txt"), "ABBA - sos\nYes - Owner\n");
  }
  std::string Path(const std::string& relative) const { return tree_.Path(relative); }

  // Checking both ends catches a page that was cut off, as well as output that is no page at all.
  // What lies between is checked by the searches in each test.
  static bool IsPage(const std::string& text) {
    return text.starts_with("<!DOCTYPE html>\n") && text.ends_with("</html>\n");
  }
  FixtureTree tree_;
};

TEST_F(PageCliTest, EveryCommandWritesItsRecordsAsAPage) {
  const CliResult scan = RunCli({"scan", Path("music"), "--format", "html", "-o", Path("songs.html")});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const std::string songs = ReadWholeFile(Path("songs.html"));
  EXPECT_TRUE(IsPage(songs));
  EXPECT_NE(songs.find("<title>Songs</title>"), std::string::npos);
  // The sizes add up to 3146728 bytes, which still rounds to 3.00 Mb.
  EXPECT_NE(songs.find("<p class=note>2 files, 3.00 Mb</p>"), std::string::npos);
  // A size cell holds both the text shown and the plain number of bytes, 3 * 1048576 = 3145728.
  EXPECT_NE(songs.find("[\"Abba\",\"SOS\",[\"3.00 Mb\",3145728],\"" + Path("music/Abba - SOS.mp3") + "\"]"),
            std::string::npos);

  // Find ignores letter case and counts entries, not songs: both Abba lines of mine.txt and the
  // one of friend.txt make 3.
  const CliResult find = RunCli({"find", "sos", Path("mine.txt"), Path("friend.txt"), "--format=html"});
  ASSERT_EQ(find.status, 0) << find.err;
  EXPECT_TRUE(IsPage(find.out));
  EXPECT_NE(find.out.find("<title>Songs holding \u201Csos\u201D</title>"), std::string::npos);
  EXPECT_NE(find.out.find("<p class=counts>3 songs: mine.txt 2, friend.txt 1</p>"), std::string::npos);

  // Loosely, the same three entries are one song.
  const CliResult doubles = RunCli({"doubles", "-l", Path("mine.txt"), Path("friend.txt"), "--format", "html"});
  ASSERT_EQ(doubles.status, 0) << doubles.err;
  EXPECT_NE(doubles.out.find("<p class=note>1 song held more than once (3 entries)</p>"), std::string::npos);

  const CliResult group = RunCli({"group", Path("mine.txt"), Path("friend.txt"), "--format", "html"});
  ASSERT_EQ(group.status, 0) << group.err;
  EXPECT_NE(group.out.find("<title>Group: mine.txt, friend.txt</title>"), std::string::npos);
  // Without -l, friend.txt's "ABBA - sos" is another song, so its cell is empty. The two lines in
  // mine.txt still make one holder.
  EXPECT_NE(group.out.find("[\"Abba\",\"SOS\",\"1\",\"\u2713\",\"\"]"), std::string::npos);
  // With -l friend.txt does hold Abba, which leaves Queen.
  const CliResult lacking = RunCli({"group", "--for", Path("friend.txt"), Path("mine.txt"), "-l", "--format", "html"});
  ASSERT_EQ(lacking.status, 0) << lacking.err;
  EXPECT_NE(lacking.out.find("<title>What friend.txt lacks, and from whom</title>"), std::string::npos);
  EXPECT_NE(lacking.out.find("[\"Queen\",\"Bohemian Rhapsody\",\"1\",\"mine.txt\",\"\u2713\"]"), std::string::npos);
}

TEST_F(PageCliTest, ComparesPageHoldsBothSidesAndTheCounts) {
  const CliResult compare =
      RunCli({"compare", "--loose", Path("mine.txt"), Path("friend.txt"), "--format", "html", "--output", Path("c.html")});
  ASSERT_EQ(compare.status, 0) << compare.err;
  const std::string page = ReadWholeFile(Path("c.html"));
  EXPECT_TRUE(IsPage(page));
  // The page's note must be the summary from standard error word for word, less its line end.
  EXPECT_NE(page.find("<p class=note>" + compare.err.substr(0, compare.err.size() - 1) + "</p>"), std::string::npos);
  // The second Abba line of mine.txt is not counted as lacking, so Queen is the only song left on
  // this side.
  EXPECT_NE(page.find("<h2>Your songs your friend lacks</h2>\n<p class=counts>1 song: mine.txt 1</p>"),
            std::string::npos);
  EXPECT_NE(page.find("[\"Queen\",\"Bohemian Rhapsody\",\"mine.txt\"]\n]</script>"), std::string::npos);
  EXPECT_NE(page.find("<h2>Your friend&#39;s songs you lack</h2>\n<p class=counts>1 song: friend.txt 1</p>"),
            std::string::npos);
  // A page is one output: the sides' own outputs do not go with it.
  const std::vector<std::vector<std::string>> wrong = {
      {"compare", Path("mine.txt"), Path("friend.txt"), "--format", "html", "--own-output", Path("x")},
      {"compare", Path("mine.txt"), Path("friend.txt"), "--output", Path("x")},
      {"find", "x", Path("mine.txt"), "--format", "htm"},
  };
  // The trace prints the fifth argument, so each row needs at least five.
  for (const std::vector<std::string>& args : wrong) EXPECT_TRUE(EndedWithUsage(RunCli(args))) << args[4];
}

}  // namespace
