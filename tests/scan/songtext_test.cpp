// The name split and the size text, as tables of cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "scan/songname.h"
#include "text/megabytetext.h"

using tunevault::MegabyteText;
using tunevault::SplitSongName;

namespace {

struct SplitCase {
  std::string name, artist, song;
};

TEST(SplitSongNameTest, CutsAtTheFirstSpaceHyphenSpace) {
  const SplitCase cases[] = {
      {"Band - Tune.mp3", "Band ", " Tune"},
      {"Band - Song - Live.mp3", "Band ", " Song - Live"},
      {"Intro.mp3", "Intro.mp3", ""},
      {" - Song.mp3", " ", " Song"},
      {"Band - .mp3", "Band ", " "},
      {"Band-Song.mp3", "Band-Song.mp3", ""},
      {"Band -Song.mp3", "Band -Song.mp3", ""},
      {"Band- Song.mp3", "Band- Song.mp3", ""},
      {"BAND - SONG.MP3", "BAND ", " SONG"},
      {"Band \xE2\x80\x93 Tune.mp3", "Band \xE2\x80\x93 Tune.mp3", ""},  // an en dash is not a hyphen
      {"Band  -  Tune.mp3", "Band  ", "  Tune"},
      {"A\xFF\xFE - B\nC.mp3", "A\xFF\xFE ", " B\nC"},  // bytes, not UTF-8
      {"a - ", "a ", ""},                             // too short to hold an extension after the hyphen
      {"", "", ""},
  };
  for (const SplitCase& c : cases) {
    const auto split = SplitSongName(c.name);
    EXPECT_EQ(split.artist, c.artist) << c.name;
    EXPECT_EQ(split.song, c.song) << c.name;
  }
}

// Another audio file's name loses its own extension, of whatever length;
// four bytes gives the MP3 split.
TEST(SplitSongNameTest, DropsTheExtensionItIsTold) {
  struct Case {
    std::string name;
    size_t extension;
    std::string artist, song;
  };
  const Case cases[] = {
      {"Artist - Song.flac", 5, "Artist ", " Song"},
      {"Artist - Song.wv", 3, "Artist ", " Song"},
      {"Artist - Song.aiff", 5, "Artist ", " Song"},
      {"Band - Song - Live.opus", 5, "Band ", " Song - Live"},
      {"Plain.flac", 5, "Plain.flac", ""},
      {"Band - .wv", 3, "Band ", " "},
      {"a - .flac", 5, "a ", " "},
      {"a - ", 5, "a ", ""},
      {"Band - Tune.mp3", 4, "Band ", " Tune"},
  };
  for (const Case& c : cases) {
    const auto split = SplitSongName(c.name, c.extension);
    EXPECT_EQ(split.artist, c.artist) << c.name;
    EXPECT_EQ(split.song, c.song) << c.name;
    if (c.extension == 4) {
      EXPECT_EQ(SplitSongName(c.name).artist, split.artist);
      EXPECT_EQ(SplitSongName(c.name).song, split.song);
    }
  }
}

TEST(SplitSongNameTest, LongestNameSplitsAtItsFirstSeparator) {
  const std::string artist(100, 'a');
  std::string name = artist + " - " + std::string(60, 's') + " - " + std::string(85, 't') + ".mp3";
  ASSERT_EQ(name.size(), 255u);
  const auto split = SplitSongName(name);
  EXPECT_EQ(split.artist, artist + " ");
  EXPECT_EQ(split.song, " " + std::string(60, 's') + " - " + std::string(85, 't'));

  // The separator as late as it can stand.
  name = std::string(248, 'x') + " - .mp3";
  ASSERT_EQ(name.size(), 255u);
  EXPECT_EQ(SplitSongName(name).artist, std::string(248, 'x') + " ");
  EXPECT_EQ(SplitSongName(name).song, " ");
}

TEST(MegabyteTextTest, TwoDecimalsRoundedHalfUp) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0.00 Mb"},
      {5242, "0.00 Mb"},
      {5243, "0.01 Mb"},
      {10486, "0.01 Mb"},  // 0.0100002 Mb
      {131072, "0.13 Mb"},  // exactly 0.125
      {393216, "0.38 Mb"},  // exactly 0.375
      {524288, "0.50 Mb"},
      {1048576, "1.00 Mb"},
      {1048575, "1.00 Mb"},  // rounds up into the next whole megabyte
      {3620864, "3.45 Mb"},
      {4718592, "4.50 Mb"},
      {5000000, "4.77 Mb"},
      {10733223, "10.24 Mb"},                 // 10.235999 Mb
      {int64_t{2147483647}, "2048.00 Mb"},     // the largest 32-bit size
      {int64_t{2147483648}, "2048.00 Mb"},
      {int64_t{4294967296}, "4096.00 Mb"},
      {int64_t{5} * 1073741824 + 131072, "5120.13 Mb"},
      {std::numeric_limits<int64_t>::max(), "8796093022208.00 Mb"},
      {-131072, "-0.13 Mb"},
      {-1048576, "-1.00 Mb"},
      {std::numeric_limits<int64_t>::min(), "-8796093022208.00 Mb"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(MegabyteText(bytes), text) << bytes;
}

TEST(MegabyteTextTest, TotalsAreRoundedOnce) {
  // Two files of 5,243 bytes show 0.01 Mb each and 0.01 Mb together.
  EXPECT_EQ(MegabyteText(5243), "0.01 Mb");
  EXPECT_EQ(MegabyteText(5243 + 5243), "0.01 Mb");
}

TEST(MegabyteTextTest, MatchesExactDecimalArithmetic) {
  // Against a decimal oracle: hundredths = floor((bytes * 100 * 2 + 1 MiB) / 2 MiB).
  for (int64_t bytes = 0; bytes < 3 * 1048576; bytes += 997) {
    const int64_t hundredths = (bytes * 200 + 1048576) / 2097152;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%lld.%02lld Mb", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    ASSERT_EQ(MegabyteText(bytes), expected) << bytes;
  }
}

}  // namespace
