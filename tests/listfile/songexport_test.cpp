// The machine-readable forms of a song list, byte for byte: the fields each
// record takes from a row or a list entry, and every format on records whose
// texts hold the characters each format must escape or quote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listfile/songexport.h"
#include "scan/absolutepath.h"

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
            "#EXTINF:-1,Back\\slash - Caf\xC3\xA9\n"
            "/music/Back\\slash - Caf\xC3\xA9.mp3\n"
            "#EXTINF:-1,Bad\x80 - Cut\xE2\x82\n"
            "/music/Bad\x80 - Cut\xE2\x82.mp3\n"
            "#EXTINF:-1,Caf\xE9\n"
            "/music/Caf\xE9.mp3\n");
}

TEST(SongExport, AnEmptyListIsTheHeaderAlone) {
  EXPECT_EQ(ExportText(ExportFormat::kTsv, {}, true), "artist\tsong\tsize\tpath\n");
  EXPECT_EQ(ExportText(ExportFormat::kCsv, {}, false), "artist,song\n");
  EXPECT_EQ(ExportText(ExportFormat::kJson, {}, true), "[]\n");
  EXPECT_EQ(ExportText(ExportFormat::kM3u, {}, true), "#EXTM3U\n");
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
