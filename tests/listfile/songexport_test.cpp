// The machine-readable forms of a song list, byte for byte: the fields each
// record takes from a row or a list entry, and every format on records whose
// texts hold the characters each format must escape or quote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <random>

#include "base/utf8chars.h"
#include "listfile/songexport.h"
#include "listfile/songlist.h"
#include "scan/absolutepath.h"
#include "scan/songname.h"
#include "tests/listfile/songexportoracle.h"

using tunevault::ExportFormat;
using tunevault::ExportText;
using tunevault::SongRecord;

namespace {

TEST(SongExport, RecordsDropOnlyTheSpacesOfTheNameSplit) {
  struct Case {
    std::string artist, song, wantArtist, wantSong;
  };
  const Case searchCases[] = {
      {"Abba ", " SOS", "Abba", "SOS"},
      // Spaces of the name's own stay: "Abba  -  SOS.mp3".
      {"Abba  ", "  SOS", "Abba ", " SOS"},
      // A name without " - " is all artist.
      {"Intro.mp3", "", "Intro.mp3", ""},
      {" ", " ", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : searchCases) {
    const SongRecord r = tunevault::SearchRecord(c.artist, c.song, 7, "/p");
    EXPECT_EQ(r.artist, c.wantArtist) << c.artist;
    EXPECT_EQ(r.song, c.wantSong) << c.song;
    EXPECT_EQ(r.bytes, 7);
    EXPECT_EQ(r.path, "/p");
  }
  // The reader has already dropped the song's space; a space of the song's
  // own stays, as it does from the search.
  const Case listCases[] = {
      {"Abba ", "SOS", "Abba", "SOS"},
      {"Abba ", " SOS", "Abba", " SOS"},
      {"NoPad", "x", "NoPad", "x"},
  };
  for (const Case& c : listCases) {
    const SongRecord r = tunevault::ListRecord(c.artist, c.song);
    EXPECT_EQ(r.artist, c.wantArtist) << c.artist;
    EXPECT_EQ(r.song, c.wantSong) << c.song;
  }
}

TEST(SongExport, FormatNames) {
  EXPECT_EQ(tunevault::ParseExportFormat("tsv"), ExportFormat::kTsv);
  EXPECT_EQ(tunevault::ParseExportFormat("csv"), ExportFormat::kCsv);
  EXPECT_EQ(tunevault::ParseExportFormat("json"), ExportFormat::kJson);
  EXPECT_EQ(tunevault::ParseExportFormat("m3u"), ExportFormat::kM3u);
  for (const char* name : {"list", "TSV", "", "m3u8"}) EXPECT_FALSE(tunevault::ParseExportFormat(name)) << name;
}

// Records whose texts need every escape: a comma, double quotes, a tab, LF,
// CR, a backslash, UTF-8 (kept) and bytes that are not UTF-8 (a lone
// continuation byte, a cut-off sequence, Windows-1252 "e acute").
const std::vector<SongRecord> kTricky = {
    {"Abba", "SOS", 3620864, "/music/Abba - SOS.mp3"},
    {"Crosby, Stills & Nash", "Say \"Hi\"", 5, "/music/Crosby, Stills & Nash - Say \"Hi\".mp3"},
    {"Tab\there", "Line\nbreak\rCR", 0, "/music/Tab\there - Line\nbreak\rCR.mp3"},
    {"Back\\slash", "Caf\xC3\xA9", 2500000000, "/music/Back\\slash - Caf\xC3\xA9.mp3"},
    {"Bad\x80", "Cut\xE2\x82", 1, "/music/Bad\x80 - Cut\xE2\x82.mp3"},
    {"Caf\xE9", "", 2, "/music/Caf\xE9.mp3"},
};

TEST(SongExport, TsvEscapesTabLineBreaksAndBackslashAndKeepsBytes) {
  EXPECT_EQ(ExportText(ExportFormat::kTsv, kTricky, true),
            "artist\tsong\tsize\tpath\n"
            "Abba\tSOS\t3620864\t/music/Abba - SOS.mp3\n"
            "Crosby, Stills & Nash\tSay \"Hi\"\t5\t/music/Crosby, Stills & Nash - Say \"Hi\".mp3\n"
            "Tab\\there\tLine\\nbreak\\rCR\t0\t/music/Tab\\there - Line\\nbreak\\rCR.mp3\n"
            "Back\\\\slash\tCaf\xC3\xA9\t2500000000\t/music/Back\\\\slash - Caf\xC3\xA9.mp3\n"
            "Bad\x80\tCut\xE2\x82\t1\t/music/Bad\x80 - Cut\xE2\x82.mp3\n"
            "Caf\xE9\t\t2\t/music/Caf\xE9.mp3\n");
  EXPECT_EQ(ExportText(ExportFormat::kTsv, {kTricky[0], kTricky[2]}, false),
            "artist\tsong\n"
            "Abba\tSOS\n"
            "Tab\\there\tLine\\nbreak\\rCR\n");
}

TEST(SongExport, CsvQuotesAsRfc4180AndReplacesBytesThatAreNotUtf8) {
  EXPECT_EQ(ExportText(ExportFormat::kCsv, kTricky, true),
            "artist,song,size,path\n"
            "Abba,SOS,3620864,/music/Abba - SOS.mp3\n"
            "\"Crosby, Stills & Nash\",\"Say \"\"Hi\"\"\",5,\"/music/Crosby, Stills & Nash - Say \"\"Hi\"\".mp3\"\n"
            "Tab\there,\"Line\nbreak\rCR\",0,\"/music/Tab\there - Line\nbreak\rCR.mp3\"\n"
            "Back\\slash,Caf\xC3\xA9,2500000000,/music/Back\\slash - Caf\xC3\xA9.mp3\n"
            "Bad\xEF\xBF\xBD,Cut\xEF\xBF\xBD\xEF\xBF\xBD,1,/music/Bad\xEF\xBF\xBD - Cut\xEF\xBF\xBD\xEF\xBF\xBD.mp3\n"
            "Caf\xEF\xBF\xBD,,2,/music/Caf\xEF\xBF\xBD.mp3\n");
  EXPECT_EQ(ExportText(ExportFormat::kCsv, {kTricky[1]}, false),
            "artist,song\n"
            "\"Crosby, Stills & Nash\",\"Say \"\"Hi\"\"\"\n");
}

TEST(SongExport, JsonIsOneArrayOfObjects) {
  EXPECT_EQ(ExportText(ExportFormat::kJson, kTricky, true),
            "[\n"
            "{\"artist\": \"Abba\", \"song\": \"SOS\", \"size\": 3620864, \"path\": \"/music/Abba - SOS.mp3\"},\n"
            "{\"artist\": \"Crosby, Stills & Nash\", \"song\": \"Say \\\"Hi\\\"\", \"size\": 5, "
            "\"path\": \"/music/Crosby, Stills & Nash - Say \\\"Hi\\\".mp3\"},\n"
            "{\"artist\": \"Tab\\there\", \"song\": \"Line\\nbreak\\rCR\", \"size\": 0, "
            "\"path\": \"/music/Tab\\there - Line\\nbreak\\rCR.mp3\"},\n"
            "{\"artist\": \"Back\\\\slash\", \"song\": \"Caf\xC3\xA9\", \"size\": 2500000000, "
            "\"path\": \"/music/Back\\\\slash - Caf\xC3\xA9.mp3\"},\n"
            "{\"artist\": \"Bad\xEF\xBF\xBD\", \"song\": \"Cut\xEF\xBF\xBD\xEF\xBF\xBD\", \"size\": 1, "
            "\"path\": \"/music/Bad\xEF\xBF\xBD - Cut\xEF\xBF\xBD\xEF\xBF\xBD.mp3\"},\n"
            "{\"artist\": \"Caf\xEF\xBF\xBD\", \"song\": \"\", \"size\": 2, \"path\": \"/music/Caf\xEF\xBF\xBD.mp3\"}\n"
            "]\n");
  // Other control bytes as \u00XX; without files only artist and song.
  EXPECT_EQ(ExportText(ExportFormat::kJson, {{"A\x01\x1f\b\f", "\x7f", 0, {}}}, false),
            "[\n{\"artist\": \"A\\u0001\\u001f\\b\\f\", \"song\": \"\x7f\"}\n]\n");
}

TEST(SongExport, M3uListsTitlesAndPaths) {
  EXPECT_EQ(ExportText(ExportFormat::kM3u, kTricky, true),
            "#EXTM3U\n"
            "#EXTINF:-1,Abba - SOS\n"
            "/music/Abba - SOS.mp3\n"
            "#EXTINF:-1,Crosby, Stills & Nash - Say \"Hi\"\n"
            "/music/Crosby, Stills & Nash - Say \"Hi\".mp3\n"
            // No line of a playlist can hold a line break: the path becomes
            // a file: URI, the title shows '?'.
            "#EXTINF:-1,Tab\there - Line?break?CR\n"
            "file:///music/Tab%09here%20-%20Line%0Abreak%0DCR.mp3\n"
            // A playlist reader takes the name after the last '/' or '\\':
            // a backslash in the file's name is written as %5C.
            "#EXTINF:-1,Back\\slash - Caf\xC3\xA9\n"
            "file:///music/Back%5Cslash%20-%20Caf%C3%A9.mp3\n"
            "#EXTINF:-1,Bad\x80 - Cut\xE2\x82\n"
            "/music/Bad\x80 - Cut\xE2\x82.mp3\n"
            "#EXTINF:-1,Caf\xE9\n"
            "/music/Caf\xE9.mp3\n");
}

// The audio properties of a tags search: every field in every format, a
// file whose properties are known in part, and one of which nothing is.
TEST(SongExport, PropertiesAreTheLastFieldsEmptyWhereNotKnown) {
  using tunevault::AudioCodec;
  tunevault::PropertiesView flac, mp3, none;
  flac.codec = AudioCodec::kFlac;
  flac.lossless = true;
  flac.bitrate = 1012;
  flac.sampleRate = 96000;
  flac.bits = 24;
  flac.durationMs = 215040;
  flac.album = "Live, at \"Home\"";
  flac.track = 3;
  mp3.codec = AudioCodec::kMp3;
  mp3.bitrate = 128;
  mp3.sampleRate = 44100;
  mp3.durationMs = 12005;
  mp3.problem = "cut short: 12.0 of 30.0 s";
  none.problem = "empty file";
  std::vector<SongRecord> records = {{"A", "B", 10, "/a.flac"}, {"C", "D", 20, "/c.mp3"}, {"E", "", 0, "/e.mp3"}};
  records[0].properties = &flac;
  records[1].properties = &mp3;
  records[2].properties = &none;
  EXPECT_EQ(ExportText(ExportFormat::kTsv, records, true, false, false, true),
            "artist\tsong\tsize\tpath\tcodec\tlossless\tbitrate\tsamplerate\tbits\tduration\talbum\ttrack\tproblem\n"
            "A\tB\t10\t/a.flac\tflac\t1\t1012\t96000\t24\t215.040\tLive, at \"Home\"\t3\t\n"
            "C\tD\t20\t/c.mp3\tmp3\t0\t128\t44100\t\t12.005\t\t\tcut short: 12.0 of 30.0 s\n"
            "E\t\t0\t/e.mp3\t\t\t\t\t\t\t\t\tempty file\n");
  EXPECT_EQ(ExportText(ExportFormat::kCsv, {records[0]}, false, false, false, true),
            "artist,song,codec,lossless,bitrate,samplerate,bits,duration,album,track,problem\n"
            "A,B,flac,1,1012,96000,24,215.040,\"Live, at \"\"Home\"\"\",3,\n");
  EXPECT_EQ(ExportText(ExportFormat::kJson, {records[1], records[2]}, false, false, false, true),
            "[\n"
            "{\"artist\": \"C\", \"song\": \"D\", \"codec\": \"mp3\", \"lossless\": false, \"bitrate\": 128, "
            "\"samplerate\": 44100, \"bits\": null, \"duration\": 12.005, \"album\": \"\", \"track\": null, "
            "\"problem\": \"cut short: 12.0 of 30.0 s\"},\n"
            "{\"artist\": \"E\", \"song\": \"\", \"codec\": \"\", \"lossless\": null, \"bitrate\": null, "
            "\"samplerate\": null, \"bits\": null, \"duration\": null, \"album\": \"\", \"track\": null, "
            "\"problem\": \"empty file\"}\n"
            "]\n");
  // A playlist gives the length where it is known.
  EXPECT_EQ(ExportText(ExportFormat::kM3u, records, true, false, false, true),
            "#EXTM3U\n#EXTINF:215,A - B\n/a.flac\n#EXTINF:12,C - D\n/c.mp3\n#EXTINF:-1,E\n/e.mp3\n");
  // Without them the records are as they were.
  EXPECT_EQ(ExportText(ExportFormat::kTsv, records, true), "artist\tsong\tsize\tpath\nA\tB\t10\t/a.flac\n"
                                                           "C\tD\t20\t/c.mp3\nE\t\t0\t/e.mp3\n");
  EXPECT_EQ(tunevault::DurationText(1005), "1.005");
  EXPECT_EQ(tunevault::DurationText(0), "0.000");
  EXPECT_EQ(tunevault::DurationText(-1), "");
}

TEST(SongExport, AnEmptyListIsTheHeaderAlone) {
  EXPECT_EQ(ExportText(ExportFormat::kTsv, {}, true), "artist\tsong\tsize\tpath\n");
  EXPECT_EQ(ExportText(ExportFormat::kCsv, {}, false), "artist,song\n");
  EXPECT_EQ(ExportText(ExportFormat::kJson, {}, true), "[]\n");
  EXPECT_EQ(ExportText(ExportFormat::kM3u, {}, true), "#EXTM3U\n");
}

// Names that hold what every format treats specially, and random ones of
// the same pieces, as the search gives them.
struct Named {
  std::string artist, song, path;
};

std::vector<Named> RandomNames(size_t count, unsigned seed) {
  static const char* const kPieces[] = {"Abba", " ", "Night", ",", "\"", "\\", "\t", "\n", "\r", "\x1a", "\x01",
                                        "\x7f", "%41", "#", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x8E\xB5", "\xFF",
                                        "\xC3", "\xED\xA0\x80", "12345678", "Love Song", ""};
  std::mt19937 random(seed);
  const auto text = [&] {
    std::string t;
    for (auto n = random() % 7; n > 0; --n) t += kPieces[random() % (sizeof kPieces / sizeof *kPieces)];
    if (random() % 3000 == 0) t.append(300 + random() % 3000, 'x');
    return t;
  };
  std::vector<Named> names(count);
  for (Named& n : names) {
    n.artist = text() + " ";
    n.song = " " + text();
    n.path = "/music/" + text() + "/" + n.artist + "-" + n.song + ".mp3";
  }
  return names;
}

std::vector<SongRecord> RecordsOf(const std::vector<Named>& names) {
  std::vector<SongRecord> records;
  int64_t bytes = 0;
  for (const Named& n : names) records.push_back(tunevault::SearchRecord(n.artist, n.song, bytes++ * 7919, n.path));
  return records;
}

// Whether the record's texts hold a byte that changes how the playlist is
// read back, where the chunked M3U writer parts from the oracle.
bool PlaylistSpecial(const SongRecord& r) {
  for (const std::string_view text : {r.artist, r.song, r.path}) {
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '%') return true;
    }
  }
  return false;
}

TEST(SongExport, ChunkedFormatsGiveTheOracleBytes) {
  std::vector<SongRecord> tricky = kTricky;
  tricky.push_back({"", "", 0, "/"});
  tricky.push_back({"x", "\x1a\x01\x1f\x7f", -1, "/a"});
  // Sizes around the chunk edges, and enough to be shared among threads.
  for (const size_t count : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{70000}}) {
    SCOPED_TRACE(count);
    const std::vector<Named> names = RandomNames(count, static_cast<unsigned>(count + 3));
    std::vector<SongRecord> records = RecordsOf(names);
    if (count == 1) records = tricky;
    std::vector<SongRecord> plain;
    for (const SongRecord& r : records) {
      if (!PlaylistSpecial(r)) plain.push_back(r);
    }
    static const char* const kFormats[] = {"mp3", "flac", "", "o\"g,g\t\\"};
    for (size_t i = 0; i < records.size(); ++i) records[i].format = kFormats[i % 4];
    for (const ExportFormat format : {ExportFormat::kTsv, ExportFormat::kCsv, ExportFormat::kJson, ExportFormat::kM3u}) {
      for (const bool withFiles : {true, false}) {
        for (const bool withFormat : {false, true}) {
          const std::vector<SongRecord>& some = format == ExportFormat::kM3u ? plain : records;
          if (format == ExportFormat::kM3u && !withFiles) continue;
          EXPECT_EQ(ExportText(format, some, withFiles, withFormat),
                    tunevault::oracle::ExportText(format, some, withFiles, withFormat))
              << static_cast<int>(format) << " " << withFiles << withFormat;
        }
      }
    }
  }
}

TEST(SongExport, WrittenInPiecesItStopsAtTheFirstFailure) {
  const std::vector<Named> names = RandomNames(50000, 8);
  const std::vector<SongRecord> records = RecordsOf(names);
  const tunevault::RecordSource source{records.size(), [&](size_t begin, size_t end, const tunevault::RecordFn& fn) {
                                         for (size_t i = begin; i < end; ++i) fn(records[i]);
                                       }};
  std::string text;
  int pieces = 0;
  EXPECT_EQ(tunevault::WriteExport(ExportFormat::kCsv, source, true, false, false,
                                   [&](std::string_view bytes) {
                                     text.append(bytes);
                                     return ++pieces == 3 ? 28 : 0;
                                   }),
            28);
  EXPECT_EQ(pieces, 3);
  EXPECT_TRUE(ExportText(ExportFormat::kCsv, records, true).starts_with(text));
}

// The name of a playlist's title as the list reader gives it back: CR, LF
// and Ctrl-Z, which the title shows as '?', are '?' as in a saved list.
std::string NameReadBack(std::string_view name) {
  std::string back(name);
  for (char& c : back)
    if (c == '\r' || c == '\n' || c == '\x1a') c = '?';
  return back;
}

// What reading a saved list of that file name gives.
tunevault::SongEntry EntryOfName(std::string_view name) {
  const tunevault::SongName split = tunevault::SplitSongName(name);
  std::string_view artist = split.artist, song = split.song.substr(split.song.empty() ? 0 : 1);
  while (!artist.empty() && artist.back() == ' ') artist.remove_suffix(1);
  while (!song.empty() && song.back() == ' ') song.remove_suffix(1);
  return {std::string(artist) + " ", std::string(song)};
}

TEST(SongExport, EveryPlaylistReadsBackWithAllItsSongs) {
  // Every control byte, '%' (with and without "://" in the path), '#', '\\',
  // blanks and bytes that are not UTF-8, at the start, inside and at the
  // end of the artist and the song, in folders that hold them too.
  std::vector<std::string> specials;
  for (int b = 1; b < 0x20; ++b) specials.emplace_back(1, static_cast<char>(b));
  for (const char* s : {"\x7f", "%", "%41", "%0D", "#", "\\", " ", "\xFF", "\xC3", "\xED\xA0\x80", "\xC3\xA9"}) specials.push_back(s);
  std::vector<std::string> names, paths;
  for (const std::string& s : specials) {
    for (const std::string& name : {s + "Artist - Song.mp3", "Art" + s + "ist - So" + s + "ng.mp3",
                                    "Artist" + s + " - " + s + "Song.mp3", "Artist - Song" + s + ".mp3"}) {
      for (const std::string& folder : {std::string("/music/"), "/music/" + s + "/", std::string("/net/http://host/")}) {
        names.push_back(name);
        paths.push_back(folder + name);
      }
    }
  }
  std::vector<tunevault::SongEntry> expected;
  std::vector<std::string> artists(names.size()), songs(names.size());
  std::vector<SongRecord> records;
  for (size_t i = 0; i < names.size(); ++i) {
    const tunevault::SongName split = tunevault::SplitSongName(names[i]);
    artists[i] = split.artist;
    songs[i] = split.song;
    records.push_back(tunevault::SearchRecord(artists[i], songs[i], 1, paths[i]));
    expected.push_back(EntryOfName(NameReadBack(names[i])));
  }
  const std::string playlist = ExportText(ExportFormat::kM3u, records, true);
  tunevault::SongList list;
  ASSERT_TRUE(tunevault::ParseSongList(playlist, list).ok());
  ASSERT_EQ(list.entries.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(list.entries[i], expected[i]) << paths[i];

  // The playlist as it was first written lost songs.
  tunevault::SongList before;
  ASSERT_TRUE(tunevault::ParseSongList(tunevault::oracle::ExportText(ExportFormat::kM3u, records, true), before).ok());
  EXPECT_LT(before.entries.size(), records.size());
}

// The entry reading a record back gives: what a saved list of the same
// song gives (one space after the artist, no trailing spaces after the
// song, '?' for CR, LF and Ctrl-Z), with the bytes csv and json write as
// U+FFFD read as U+FFFD.
tunevault::SongEntry EntryOfRecord(const SongRecord& r, bool utf8) {
  const auto shown = [utf8](std::string_view text) {
    std::string out;
    if (utf8)
      tunevault::oracle::detail::AppendUtf8(out, text, [](std::string& to, char c) { to.push_back(c); });
    else
      out.assign(text);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    for (char& c : out)
      if (c == '\r' || c == '\n' || c == '\x1a') c = '?';
    return out;
  };
  return {shown(r.artist) + " ", shown(r.song)};
}

// Every export of every record reads back as a song list, whatever its
// texts hold: the entries in order, each record's list.
TEST(ExportReader, EveryExportReadsBackAsTheListItWasWrittenFrom) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{5000}}) {
    const std::vector<Named> names = RandomNames(count, static_cast<unsigned>(count + 11));
    std::vector<SongRecord> records = RecordsOf(names);
    if (count == 1) records = kTricky;
    static const char* const kLists[] = {"Disk 1", "Disk, \"2\"\t\\", ""};
    for (size_t i = 0; i < records.size(); ++i) records[i].list = kLists[i % 3 == 2 ? 0 : i % 3];
    for (const ExportFormat format : {ExportFormat::kTsv, ExportFormat::kCsv, ExportFormat::kJson}) {
      for (const bool withFiles : {false, true}) {
        SCOPED_TRACE(std::to_string(count) + " " + std::to_string(static_cast<int>(format)) + " " +
                     std::to_string(withFiles));
        tunevault::SongList list;
        ASSERT_TRUE(tunevault::ParseSongList(ExportText(format, records, withFiles, withFiles, true), list).ok());
        ASSERT_EQ(list.entries.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i)
          ASSERT_EQ(list.entries[i], EntryOfRecord(records[i], format != ExportFormat::kTsv)) << i;
        EXPECT_EQ(list.width, 0);
        if (records.size() > 1) {
          ASSERT_EQ(list.listNames, (std::vector<std::string>{kLists[0], kLists[1]}));
          ASSERT_EQ(list.listOf.size(), records.size());
          for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(list.listOf[i], i % 3 == 1 ? 1u : 0u) << i;
        }
        // Without its list field an export names no lists.
        tunevault::SongList bare;
        ASSERT_TRUE(tunevault::ParseSongList(ExportText(format, records, withFiles), bare).ok());
        EXPECT_EQ(bare.entries, list.entries);
        EXPECT_TRUE(bare.listNames.empty());
      }
    }
  }
}

TEST(ExportReader, FieldsByNameAndWhatIsNoSongList) {
  using Entries = std::vector<tunevault::SongEntry>;
  struct Case {
    const char* why;
    std::string text;
    std::string message;
    Entries entries;
    std::vector<std::string> lists;
  };
  const Case cases[] = {
      {"a header alone", "artist\tsong\n", "", {}, {}},
      {"an empty array", "[]\n", "", {}, {}},
      {"fields in any order and case, unknown ones passed over",
       "Path\tSONG\tcodec\tArtist\n/a\tSOS\tmp3\tAbba\n\n/b\tHelp\t\tBeatles\n",
       "",
       {{"Abba ", "SOS"}, {"Beatles ", "Help"}},
       {}},
      {"a short line lacks its last fields", "artist\tsong\tlist\nAbba\n", "", {{"Abba ", ""}}, {""}},
      {"tsv escapes; another backslash stays", "artist\tsong\nA\\\\B\\tC\tx\\qy\\\n", "", {{"A\\B\tC ", "x\\qy\\"}},
       {}},
      {"csv quotes, doubled quotes, a line break and a comma inside, CR LF",
       "artist,song,list\r\n\"Crosby, Stills\",\"Say \"\"Hi\"\"\r\nagain\",\"Disk 1\"\r\nYes,Owner,Disk 2\r\n",
       "",
       {{"Crosby, Stills ", "Say \"Hi\"??again"}, {"Yes ", "Owner"}},
       {"Disk 1", "Disk 2"}},
      {"json values of every kind",
       "[{\"artist\": \"A\\u00e9\", \"song\": 12.5, \"list\": null, \"x\": [1, {\"y\": 2}]},\n"
       " {\"song\": true, \"artist\": \"B\", \"list\": \"L\"}]",
       "",
       {{"A\xC3\xA9 ", "12.5"}, {"B ", "true"}},
       {"", "L"}},
      {"a header without a song", "artist\ttitle\nAbba\tSOS\n", "Not a song list", {}, {}},
      {"a header without an artist", "title,song\nA,B\n", "Not a song list", {}, {}},
      {"a header of other fields alone", "a,b\n", "Not a song list", {}, {}},
      {"json objects without a song", "[{\"artist\": \"A\"}]", "Not a song list", {}, {}},
      {"json of other values", "[1, 2]", "Not a song list", {}, {}},
      {"json broken past its start", "[{\"artist\": \"A\", \"song\": ", "Not a song list", {}, {}},
      // Texts that only look like the start of an export are read in their
      // own shape.
      {"a plain list with a bracketed heading", "[Disc 1]\nAbba - SOS\nYes - Owner\n", "",
       {{"Abba ", "SOS"}, {"Yes ", "Owner"}}, {}},
      {"a plain list whose first line has a comma", "Hi Tom, here they are\nAbba - SOS\nYes - Owner\n", "",
       {{"Abba ", "SOS"}, {"Yes ", "Owner"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tunevault::SongList list;
    list.width = 4242;
    EXPECT_EQ(tunevault::ParseSongList(c.text, list).message, c.message);
    if (!c.message.empty()) {
      EXPECT_EQ(list.width, 4242);
      continue;
    }
    EXPECT_EQ(list.entries, c.entries);
    EXPECT_EQ(list.listNames, c.lists);
  }
}

TEST(AbsolutePath, RelativePathsGoBelowTheWorkingFolderAndDotsGo) {
  struct Case {
    std::string path, workingFolder, want;
  };
  const Case cases[] = {
      {"music/a.mp3", "/home/u", "/home/u/music/a.mp3"},
      {"./music//a.mp3", "/home/u/", "/home/u/music/a.mp3"},
      {"/srv/./x//a.mp3", "/home/u", "/srv/x/a.mp3"},
      // ".." stays: "link/.." need not be the working folder.
      {"../b/./a.mp3", "/home/u", "/home/u/../b/a.mp3"},
      {".", "/", "/"},
      {"a\nb/c", "/", "/a\nb/c"},
  };
  for (const Case& c : cases) EXPECT_EQ(tunevault::AbsolutePath(c.path, c.workingFolder), c.want) << c.path;
}

}  // namespace
