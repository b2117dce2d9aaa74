// Which of two copies of a song is the better: the rules on a table of
// copies at and around each bound, then whole sides read back from the
// exports a tags scan writes, as a user compares with a friend.
#include "compare/bettercopies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compare/sidelists.h"
#include "listfile/songexport.h"
#include "listfile/songlist.h"

namespace {

using tunevault::AudioCodec;
using tunevault::BetterReason;
using tunevault::PropertiesView;

PropertiesView Copy(AudioCodec codec, uint32_t kbps, int64_t ms) {
  PropertiesView copy;
  copy.codec = codec;
  copy.lossless = tunevault::IsLosslessCodec(codec);
  copy.bits = copy.lossless ? 16 : 0;
  copy.bitrate = kbps;
  copy.sampleRate = 44100;
  copy.durationMs = ms;
  return copy;
}

TEST(BetterCopies, TheRulesInTheirOrder) {
  constexpr AudioCodec kMp3 = AudioCodec::kMp3, kFlac = AudioCodec::kFlac, kNone = AudioCodec::kUnknown;
  struct Case {
    PropertiesView first, second;
    std::optional<bool> firstBetter;  // none: equal
    BetterReason reason;
  };
  const Case cases[] = {
      // Lossless against lossy wins whatever the bitrate and the length.
      {Copy(kFlac, 400, 200000), Copy(kMp3, 1411, 300000), true, BetterReason::kLossless},
      {Copy(kMp3, 320, 200000), Copy(AudioCodec::kAlac, 700, 200000), false, BetterReason::kLossless},
      // 1.25x the bitrate is better; a little less is equal.
      {Copy(kMp3, 160, 200000), Copy(kMp3, 128, 200000), true, BetterReason::kBitrate},
      {Copy(kMp3, 128, 200000), Copy(kMp3, 160, 200000), false, BetterReason::kBitrate},
      {Copy(kMp3, 159, 200000), Copy(kMp3, 128, 200000), std::nullopt, BetterReason::kBitrate},
      {Copy(kFlac, 1000, 200000), Copy(kFlac, 800, 200000), true, BetterReason::kBitrate},
      // Lengths apart by more than 3 s or 2%, whichever is more.
      {Copy(kMp3, 128, 100000), Copy(kMp3, 128, 103001), false, BetterReason::kDuration},
      {Copy(kMp3, 128, 100000), Copy(kMp3, 128, 103000), std::nullopt, BetterReason::kDuration},
      {Copy(kMp3, 128, 600000), Copy(kMp3, 128, 587999), true, BetterReason::kDuration},
      {Copy(kMp3, 128, 600000), Copy(kMp3, 128, 588000), std::nullopt, BetterReason::kDuration},
      // The bitrate is looked at before the length.
      {Copy(kMp3, 320, 30000), Copy(kMp3, 128, 200000), true, BetterReason::kBitrate},
      // An empty or broken file has no length; a length not known is not
      // judged.
      {Copy(kNone, 0, -1), Copy(kMp3, 128, 200000), false, BetterReason::kDuration},
      {Copy(kNone, 0, -1), Copy(kMp3, 128, 2000), std::nullopt, BetterReason::kDuration},
      {Copy(kMp3, 128, -1), Copy(kMp3, 128, 200000), std::nullopt, BetterReason::kDuration},
      {Copy(kMp3, 128, 200000), Copy(kMp3, 128, 200000), std::nullopt, BetterReason::kDuration},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first.bitrate << " kbit/s " << c.first.durationMs << " ms against "
                                    << c.second.bitrate << " kbit/s " << c.second.durationMs << " ms");
    const std::optional<tunevault::Judgement> judged = tunevault::Judge(c.first, c.second);
    ASSERT_EQ(judged.has_value(), c.firstBetter.has_value());
    if (!judged) continue;
    EXPECT_EQ(judged->firstBetter, *c.firstBetter);
    EXPECT_EQ(judged->reason, c.reason);
  }
}

// A list as a tags scan's tsv gives it: artist, song, size, then the
// properties' fields, read back as a song list is read.
tunevault::NamedList ExportList(const std::string& name, const std::string& records) {
  std::string text = "artist\tsong\tsize\tpath\tcodec\tlossless\tbitrate\tsamplerate\tbits\tduration\talbum\ttrack\tproblem\n";
  text += records;
  tunevault::SongList list;
  EXPECT_TRUE(tunevault::ParseSongList(text, list).ok());
  EXPECT_NE(list.facts, nullptr);
  return {name, list.entries, list.width, "", 0, list.facts};
}

tunevault::NamedList PlainList(const std::string& name, const std::string& lines) {
  tunevault::SongList list;
  EXPECT_TRUE(tunevault::ParseSongList(lines, list).ok());
  EXPECT_EQ(list.facts, nullptr);
  return {name, list.entries, list.width};
}

TEST(BetterCopies, TheSidesOfACompareFromTheirExports) {
  const tunevault::SideLists own({ExportList("disk1",
                                             "Abba\tSOS\t30000000\t/a\tflac\t1\t1000\t44100\t16\t200.000\t\t\t\n"
                                             "Beatles\tHelp!\t3000000\t/b\tmp3\t0\t128\t44100\t\t140.000\t\t\t\n"
                                             "Cure\tLovesong\t100\t/c\tmp3\t0\t128\t44100\t\t260.000\t\t\t\n"
                                             "Doors\tRiders\t0\t/d\t\t\t\t\t\t\t\t\tempty file\n"
                                             "Queen\tBohemian\t9000000\t/q\tmp3\t0\t320\t44100\t\t354.000\t\t\t\n"),
                                  PlainList("disk2", "Yes - Owner\nZappa - Peaches\n"),
                                  ExportList("disk3", "Cure\tLovesong\t10000\t/c2\tmp3\t0\t192\t44100\t\t260.000\t\t\t\n")});
  const tunevault::SideLists friends({ExportList("friend",
                                                 "Abba\tSOS\t5000000\t/a\tmp3\t0\t192\t44100\t\t200.000\t\t\t\n"
                                                 "Beatles\tHelp!\t6000000\t/b\tmp3\t0\t256\t44100\t\t140.000\t\t\t\n"
                                                 "Cure\tLovesong\t100\t/c\tmp3\t0\t192\t44100\t\t262.000\t\t\t\n"
                                                 "Doors\tRiders\t7000000\t/d\tmp3\t0\t192\t44100\t\t300.000\t\t\t\n"
                                                 "Queen\tBohemian\t9000000\t/q\tmp3\t0\t320\t44100\t\t355.000\t\t\t\n"
                                                 "Unpaired\tSong\t1\t/u\tmp3\t0\t96\t44100\t\t10.000\t\t\t\n"),
                                      PlainList("old", "Yes - Owner\n")});
  const tunevault::BetterCopies better = tunevault::FindBetterCopies(own, friends, tunevault::Matching::kExact);
  // Cure: the own side's better copy (disk3, 192) is the friend's equal.
  // Queen: equal. Yes: a side knows no properties. Zappa: not paired.
  ASSERT_EQ(better.copies.size(), 3u);
  EXPECT_EQ(better.notJudged, 1u);
  EXPECT_EQ(tunevault::BetterCopiesSummary(better), ", 3 better copies, 1 not judged");
  EXPECT_EQ(tunevault::BetterCopiesText(own, friends, better),
            "artist\tsong\tbetter\treason\town_codec\town_bitrate\town_duration\town_size\town_list"
            "\tfriend_codec\tfriend_bitrate\tfriend_duration\tfriend_size\tfriend_list\n"
            "Abba\tSOS\town\tlossless\tflac\t1000\t200.000\t30000000\tdisk1\tmp3\t192\t200.000\t5000000\tfriend\n"
            "Beatles\tHelp!\tfriend\tbitrate\tmp3\t128\t140.000\t3000000\tdisk1\tmp3\t256\t140.000\t6000000\tfriend\n"
            "Doors\tRiders\tfriend\tduration\t\t\t\t0\tdisk1\tmp3\t192\t300.000\t7000000\tfriend\n");
  // Loosely, "ABBA - S.O.S." is the same song.
  const tunevault::SideLists loose({ExportList("mine", "ABBA\tS.O.S.\t1\t/x\tmp3\t0\t96\t44100\t\t200.000\t\t\t\n")});
  EXPECT_TRUE(tunevault::FindBetterCopies(loose, friends, tunevault::Matching::kExact).copies.empty());
  const tunevault::BetterCopies loosely = tunevault::FindBetterCopies(loose, friends, tunevault::Matching::kLoose);
  ASSERT_EQ(loosely.copies.size(), 1u);
  EXPECT_FALSE(loosely.copies[0].ownBetter);
  EXPECT_EQ(loosely.copies[0].reason, BetterReason::kBitrate);
  // Plain lists on both sides: nothing to judge, and nothing said.
  const tunevault::SideLists plain({PlainList("p", "Yes - Owner\n")});
  const tunevault::BetterCopies none = tunevault::FindBetterCopies(plain, plain, tunevault::Matching::kExact);
  EXPECT_TRUE(none.copies.empty());
  EXPECT_EQ(tunevault::BetterCopiesSummary(none), "");
}

// What a tags scan's records say reads back whole, in each of the three
// shapes; a list after a compare keeps each entry's own.
TEST(BetterCopies, AnExportReadsBackWithItsProperties) {
  tunevault::PropertiesView flac = Copy(AudioCodec::kFlac, 1012, 215040);
  flac.bits = 24;
  flac.sampleRate = 96000;
  flac.album = "Live, at \"Home\"";
  flac.track = 3;
  tunevault::PropertiesView broken;
  broken.problem = "not a FLAC file";
  std::vector<tunevault::SongRecord> records = {{"A", "B", 10, "/a.flac"}, {"C", "D", 20, "/c.flac"}};
  records[0].properties = &flac;
  records[1].properties = &broken;
  for (const tunevault::ExportFormat format :
       {tunevault::ExportFormat::kTsv, tunevault::ExportFormat::kCsv, tunevault::ExportFormat::kJson}) {
    tunevault::SongList list;
    ASSERT_TRUE(tunevault::ParseSongList(tunevault::ExportText(format, records, true, false, false, true), list).ok());
    ASSERT_NE(list.facts, nullptr);
    ASSERT_EQ(list.facts->size(), 2u);
    EXPECT_TRUE(list.facts->hasProperties);
    EXPECT_EQ(list.facts->bytes, (std::vector<int64_t>{10, 20}));
    EXPECT_EQ(list.facts->PropertiesOf(0).Copy(), flac.Copy());
    EXPECT_EQ(list.facts->PropertiesOf(1).Copy(), broken.Copy());
  }
  // Without the properties' fields, the sizes alone; a saved list, none.
  tunevault::SongList sized, saved;
  ASSERT_TRUE(tunevault::ParseSongList(tunevault::ExportText(tunevault::ExportFormat::kTsv, records, true), sized).ok());
  ASSERT_NE(sized.facts, nullptr);
  EXPECT_FALSE(sized.facts->hasProperties);
  ASSERT_TRUE(tunevault::ParseSongList("A - B\nC - D\n", saved).ok());
  EXPECT_EQ(saved.facts, nullptr);
  EXPECT_EQ(tunevault::DurationMsOf("215.04"), 215040);
  EXPECT_EQ(tunevault::DurationMsOf("7"), 7000);
  for (const char* text : {"", "x", "1.2345", "-1.000", "1."}) EXPECT_EQ(tunevault::DurationMsOf(text), -1) << text;
}

}  // namespace
