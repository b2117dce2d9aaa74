// The web page of records: one self-contained file, every text shown as
// text whatever it holds, bytes that are not UTF-8 read as Windows-1252,
// the columns' looks, the counts per list and per person, the summary of
// audio properties, and the page's size against the same records in tsv.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "listfile/songexport.h"
#include "page/htmlpage.h"

namespace tunevault {
namespace {

size_t Count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The page's data: what stands between the table and the end of its
// script element.
std::string Data(const std::string& page, size_t section = 0) {
  size_t at = 0;
  for (size_t s = 0; s <= section; ++s) at = page.find("<script type=application/json>", at + 1);
  const size_t begin = page.find('\n', at) + 1;
  return page.substr(begin, page.find("]</script>", begin) - begin);
}

TEST(HtmlPage, TextsAreShownAsTextWhateverTheyHold) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string json;  // as the page's data holds it
    std::string text;  // as page text
  };
  const Case cases[] = {
      {"markup", "<b>&amp;</b>", "\"\\u003cb\\u003e\\u0026amp;\\u003c/b\\u003e\"", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
      {"script end", "</script><script>alert(1)</script>",
       "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\"",
       "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"comment", "<!-- x", "\"\\u003c!-- x\"", "&lt;!-- x"},
      {"quotes", "\"O'Neil\" \\", "\"\\\"O'Neil\\\" \\\\\"", "&quot;O&#39;Neil&quot; \\"},
      {"Windows-1252", "BEYONC\xC9 \x80 \x93x\x94", "\"BEYONCÉ € “x”\"", "BEYONCÉ € “x”"},
      {"undefined in Windows-1252", "a\x81z", "\"a\xEF\xBF\xBDz\"", "a\xEF\xBF\xBDz"},
      {"C1 control in UTF-8", "a\xC2\x9B" "b", "\"a\xEF\xBF\xBD" "b\"", "a\xEF\xBF\xBD" "b"},
      {"controls", std::string("a\x1b[2J\x01\x7f", 7), "\"a\xE2\x90\x9B[2J\xE2\x90\x81\xE2\x90\xA1\"",
       "a\xE2\x90\x9B[2J\xE2\x90\x81\xE2\x90\xA1"},
      {"UTF-8", "Björk 日本 😀", "\"Björk 日本 😀\"", "Björk 日本 😀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json, text;
    AppendPageJson(json, c.bytes);
    AppendPageText(text, c.bytes);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(text, c.text);
  }

  // Whole pages: a hostile name in the title, the note, a heading, a list
  // name and the records adds no element of its own.
  const std::string hostile = "<img src=x onerror=alert(1)></script><script>alert(2)</script>";
  std::string tsv = "artist\tsong\tlist\n";
  for (int i = 0; i < 3; ++i) {
    tsv += hostile + "\t";
    AppendTsvText(tsv, "tab\there\\" + hostile);
    tsv += "\t" + hostile + "\n";
  }
  const std::string page = HtmlPageText({hostile, hostile, {{hostile, tsv}}});
  EXPECT_EQ(Count(page, "<script"), 2u) << "the data and the page's own script, nothing more";
  EXPECT_EQ(Count(page, "</script>"), 2u);
  EXPECT_EQ(Count(page, "<img"), 0u);
  EXPECT_EQ(Count(page, "alert(2)"), 5u + 3 * 3) << "title, h1, note, heading, list count; each record's cells";
  EXPECT_NE(Data(page).find("\"tab\xE2\x90\x89here\\\\\\u003cimg"), std::string::npos);
}

TEST(HtmlPage, SelfContainedAndLoadingNothing) {
  const std::string page = HtmlPageText({"Songs", "", {{"", "artist\tsong\npath://x\thttp://example.org\n"}}});
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=en>\n<head>\n<meta charset=utf-8>\n"));
  EXPECT_NE(page.find("Content-Security-Policy content=\"default-src 'none'; style-src 'unsafe-inline'; "
                      "script-src 'unsafe-inline'; img-src data:\""),
            std::string::npos);
  // Nothing the browser would fetch: no source, link, import or font.
  for (const std::string_view fetches : {" src=", " href=", "<link", "@import", "url(", "@font-face", "fetch(",
                                         "XMLHttpRequest", "<iframe", "<object"})
    EXPECT_EQ(page.find(fetches), std::string::npos) << fetches;
  EXPECT_EQ(Count(page, "http://example.org"), 1u) << "only as the record's text";
  EXPECT_TRUE(page.ends_with("</script>\n</body>\n</html>\n"));
}

TEST(HtmlPage, ColumnsCountsAndSummary) {
  const std::string tsv =
      "artist\tsong\tlist\tsize\tpath\tcodec\tlossless\tbitrate\tduration\n"
      "Abba\tSOS\tDisk 1\t3690987\t/m/a.flac\tflac\t1\t910\t203.467\n"
      "Abba\tWaterloo\tDisk 1\t2048\t/m/b.mp3\tmp3\t0\t128\t166\n"
      "Yes\tOwner\tDisk 2\t\t/m/c.mp3\tmp3\t0\t320\t\n";
  const std::string page = HtmlPageText({"Songs", "3 files", {{"Mine", tsv}}});
  EXPECT_NE(page.find("<th scope=col data-f>Artist/Group<th scope=col data-f>Songname<th scope=col>Location"
                      "<th scope=col class=n>Size<th scope=col class=p>Path<th scope=col>Codec<th scope=col>Lossless"
                      "<th scope=col class=n>Bitrate<th scope=col class=n>Length</thead>"),
            std::string::npos);
  EXPECT_EQ(Data(page),
            "[\"Abba\",\"SOS\",\"Disk 1\",[\"3.52 Mb\",3690987],\"/m/a.flac\",\"flac\",\"yes\",[\"910 kbit/s\",910],"
            "[\"3:23\",203.467]],\n"
            "[\"Abba\",\"Waterloo\",\"Disk 1\",[\"0.00 Mb\",2048],\"/m/b.mp3\",\"mp3\",\"\",[\"128 kbit/s\",128],"
            "[\"2:46\",166]],\n"
            "[\"Yes\",\"Owner\",\"Disk 2\",\"\",\"/m/c.mp3\",\"mp3\",\"\",[\"320 kbit/s\",320],\"\"]\n");
  EXPECT_NE(page.find("<h2>Mine</h2>\n<p class=counts>3 songs: Disk 1 2, Disk 2 1</p>"), std::string::npos);
  // The summary: songs per list, formats, lossless share, bitrate bands.
  EXPECT_NE(page.find("<div class=charts><svg role=img"), std::string::npos);
  for (const std::string_view chart : {"<title>Songs per list</title>", "<title>Formats</title>",
                                       "<title>Lossless</title>", "<title>Bitrates (kbit/s)</title>"})
    EXPECT_NE(page.find(chart), std::string::npos) << chart;
  EXPECT_NE(page.find(">mp3</text>"), std::string::npos);
  EXPECT_NE(page.find(">2 (67%)</text>"), std::string::npos);
  EXPECT_NE(page.find(">320 and more</text>"), std::string::npos);
  EXPECT_EQ(page.find(">192 to 255</text>"), std::string::npos) << "an empty band is left out";

  // Without properties there is no summary; a group's people are counted
  // by what they hold.
  PageSection group{"", "artist\tsong\tholders\tAnn\tBob\nAbba\tSOS\t2\tyes\tyes\nYes\tOwner\t1\t\tyes\n", 3};
  const std::string people = HtmlPageText({"Group", "", {group}});
  EXPECT_EQ(people.find("<svg"), std::string::npos);
  EXPECT_NE(people.find("<p class=counts>2 songs: Ann 1, Bob 2</p>"), std::string::npos);
  EXPECT_NE(people.find("<th scope=col class=n>Holders<th scope=col class=h>Ann<th scope=col class=h>Bob</thead>"),
            std::string::npos);
  EXPECT_EQ(Data(people), "[\"Abba\",\"SOS\",\"2\",\"\u2713\",\"\u2713\"],\n[\"Yes\",\"Owner\",\"1\",\"\",\"\u2713\"]\n");
}

TEST(HtmlPage, AtMostThreeTimesTheSameRecordsInTsv) {
  // Short names make the markup weigh most: the page of a scan's records.
  // The records only view their texts: every text is made first.
  std::vector<std::string> texts, paths;
  for (int i = 0; i < 5000; ++i) {
    texts.push_back("Song " + std::to_string(i));
    paths.push_back("/m/" + texts.back());
  }
  std::vector<SongRecord> records;
  for (size_t i = 0; i < texts.size(); ++i)
    records.push_back({"Artist", texts[i], 1000 + static_cast<int64_t>(i), paths[i], "mp3", "Disk 1"});
  for (const bool withFiles : {false, true}) {
    const std::string tsv = ExportText(ExportFormat::kTsv, records, withFiles, withFiles, true);
    const std::string page = HtmlPageText({"Songs", "", {{"", tsv}}});
    EXPECT_LE(page.size(), 3 * tsv.size()) << "with files: " << withFiles;
  }
}

}  // namespace
}  // namespace tunevault
