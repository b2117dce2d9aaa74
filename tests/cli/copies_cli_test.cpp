// tunevault-cli on what is inside the files: the audio properties a tags
// scan writes in its records, and bad files that never stop a scan.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/clirunner.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "tests/tags/audiofixtures.h"

namespace {

// The fields of each line of a tsv text.
std::vector<std::vector<std::string>> Lines(const std::string& tsv) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(tsv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    lines.push_back(fields);
  }
  return lines;
}

class CopiesCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!audiofixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    tree_.Folder("music");
    Encode("music/Band - Loud.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, "Album One", "2");
    Encode("music/Band - Calm.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, "Album One", "3/9");
    WriteWholeFile(Path("music/Band - Empty.mp3"), "");
    const std::string flac = ReadWholeFile(Path("music/Band - Calm.flac"));
    WriteWholeFile(Path("music/Band - Cut.flac"), flac.substr(0, flac.size() / 2));
    WriteWholeFile(Path("music/Band - Text.m4a"), std::string(3000, 't'));
  }
  std::string Path(const std::string& relative) const { return tree_.Path(relative); }

  void Encode(const std::string& name, const std::vector<std::string>& codec, const std::string& album,
              const std::string& track) {
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        audiofixtures::NoiseSource(2, 44100), "-ac", "2"};
    command.insert(command.end(), codec.begin(), codec.end());
    command.insert(command.end(), {"-metadata", "album=" + album, "-metadata", "track=" + track, Path(name)});
    ASSERT_TRUE(audiofixtures::Run(command)) << name;
  }

  FixtureTree tree_;
};

TEST_F(CopiesCliTest, ATagsScanWritesWhatIsInsideEachFile) {
  const CliResult scan = RunCli({"scan", "--tags", "--audio", "--format", "tsv", "--sort", "songname", Path("music")});
  ASSERT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.err, "5 files, " + scan.err.substr(9));
  const auto lines = Lines(scan.out);
  ASSERT_EQ(lines.size(), 6u) << scan.out;
  EXPECT_EQ(lines[0], (std::vector<std::string>{"artist", "song", "size", "path", "format", "codec", "lossless",
                                                "bitrate", "samplerate", "bits", "duration", "album", "track",
                                                "problem"}));
  // Calm, Cut, Empty, Loud, Text: by song name. The last fields of each.
  const auto tail = [&](size_t line) { return std::vector<std::string>(lines[line].begin() + 5, lines[line].end()); };
  EXPECT_EQ(tail(1)[0], "flac");
  EXPECT_EQ(tail(1)[1], "1");
  EXPECT_EQ(tail(1)[3], "44100");
  EXPECT_EQ(tail(1)[4], "16");
  EXPECT_EQ(tail(1)[5], "2.000");
  const std::vector<std::string> calm = tail(1);
  EXPECT_EQ(std::vector<std::string>(calm.begin() + 6, calm.end()), (std::vector<std::string>{"Album One", "3", ""}));
  EXPECT_EQ(tail(2)[0], "flac");
  EXPECT_EQ(tail(2)[8].substr(0, 11), "cut short: ");
  EXPECT_EQ(tail(3), (std::vector<std::string>{"", "", "", "", "", "", "", "", "empty file"}));
  EXPECT_EQ(tail(4)[0], "mp3");
  EXPECT_EQ(tail(4)[1], "0");
  EXPECT_EQ(tail(4)[2], "192");
  EXPECT_EQ(tail(4)[4], "");
  EXPECT_EQ(tail(4)[7], "2");
  EXPECT_EQ(tail(5)[8], "not an MP4 file");
  // Without --tags the records are what they were.
  const CliResult plain = RunCli({"scan", "--audio", "--format", "tsv", Path("music")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(Lines(plain.out)[0], (std::vector<std::string>{"artist", "song", "size", "path", "format"}));
}

// Two collections scanned with their properties and compared: the better
// copies of the songs both hold, with the counts; against a saved list,
// which knows names only, none is judged.
TEST_F(CopiesCliTest, CompareNamesTheBetterCopies) {
  tree_.Folder("friend");
  Encode("friend/Band - Loud.mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}, "Album One", "2");
  Encode("friend/Band - Calm.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, "", "");
  Encode("friend/Band - Cut.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, "", "");
  for (const char* side : {"music", "friend"}) {
    const CliResult scan = RunCli({"scan", "--tags", "--audio", "--format", "tsv", "-o", Path(side) + ".tsv", Path(side)});
    ASSERT_EQ(scan.status, 0) << scan.err;
  }
  const CliResult compare = RunCli({"compare", Path("music.tsv"), Path("friend.tsv"), "--better", "-"});
  ASSERT_EQ(compare.status, 0) << compare.err;
  EXPECT_EQ(compare.err, "own: 2 left, friend: 0 left, 3 paired (0 loosely), 2 better copies, 0 not judged\n");
  const auto lines = Lines(compare.out);
  ASSERT_EQ(lines.size(), 3u) << compare.out;
  EXPECT_EQ(lines[0][2], "better");
  // Calm is the same FLAC on both sides; the own Cut is FLAC, if cut, and
  // lossless comes first; Loud is 192 against 320 kbit/s.
  EXPECT_EQ(std::vector<std::string>(lines[1].begin(), lines[1].begin() + 5),
            (std::vector<std::string>{"Band", "Cut", "own", "lossless", "flac"}));
  EXPECT_EQ(std::vector<std::string>(lines[2].begin(), lines[2].begin() + 5),
            (std::vector<std::string>{"Band", "Loud", "friend", "bitrate", "mp3"}));
  EXPECT_EQ(lines[2][9], "mp3");
  EXPECT_EQ(lines[2][10], "320");
  EXPECT_EQ(lines[2][13], "friend.tsv");
  // A saved list names songs only.
  const CliResult saved = RunCli({"scan", "--audio", "-o", Path("friend.txt"), Path("friend")});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const CliResult unjudged = RunCli({"compare", Path("music.tsv"), Path("friend.txt"), "--better", Path("b.tsv")});
  ASSERT_EQ(unjudged.status, 0) << unjudged.err;
  EXPECT_EQ(unjudged.err, "own: 2 left, friend: 0 left, 3 paired (0 loosely), 0 better copies, 3 not judged\n");
  EXPECT_EQ(Lines(ReadWholeFile(Path("b.tsv"))).size(), 1u);
  // --better is one more output: not the page's, and not another's file.
  EXPECT_TRUE(EndedWithUsage(RunCli({"compare", Path("music.tsv"), Path("friend.tsv"), "--format", "html", "--better",
                                     Path("b.tsv")})));
  EXPECT_TRUE(EndedWithUsage(RunCli({"compare", Path("music.tsv"), Path("friend.tsv"), "--own-output", Path("b.tsv"),
                                     "--better", Path("b.tsv")})));
}

}  // namespace
