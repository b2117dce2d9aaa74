// HtmlPage: records as one web page to send to a friend, which any browser
// opens, sorts, searches and prints without anything installed.
//
// The page is one self-contained file: its style and its script stand in
// the page, and it loads nothing (a content security policy forbids every
// fetch). It holds a title, a note (such as what a compare found), then one
// or more sections, each with a heading, the number of songs and how many
// of them each list (or each person) holds, and a table of the records,
// whose rows the page's script makes from the records' data (a JSON array
// in the page) as they come into view, so that a page of a hundred
// thousand rows opens at once.
// Where the records hold audio properties (a codec), the section also
// shows a small summary drawn as inline SVG: songs per list, the share of
// each format, the lossless share and the bitrate bands.
//
// The records come as the tsv export writes them (a header line of field
// names, then one line a record, with \t, \n, \r and \\ escaped), so every
// field an export holds shows on the page. Known fields get their column
// titles and their look: a size in bytes shows as the window shows it
// ("3.52 Mb") and sorts by its bytes; numbers sort as numbers; a holding
// ("yes" or nothing) shows as a check mark. Other fields show as text.
//
// In the browser: clicking a column title sorts the rows by it, again the
// other way round; the find box narrows the rows, at every keystroke, to
// those whose artist or song holds every word typed, case, accents and
// punctuation set aside as the window's find sets them aside. Printed, the
// page leaves out its controls and repeats each table's header on every
// sheet.
//
// Every text is written as text: "<", "&" and quotes are escaped, so no
// name can add markup or script to the page. Bytes that are not UTF-8 are
// read as Windows-1252, as the windows show them (base/textdecode.h), so
// the page is valid UTF-8 whatever a list held; control characters show as
// the Unicode pictures of them (U+2400 to U+2421), and the C1 controls as
// U+FFFD.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tunevault {

struct PageSection {
  std::string heading;  // may be empty
  std::string tsv;      // the records, as the tsv export writes them
  // The fields from this one on are people's holdings (a group): "yes" or
  // nothing. None by default.
  size_t holdingsFrom = std::string::npos;
};

struct PageContent {
  std::string title;
  std::string note;  // a line under the title; may be empty
  std::vector<PageSection> sections;
};

// Hands the page to `write` piece by piece, in order; the first nonzero
// result ends it and comes back.
int WriteHtmlPage(const PageContent& page, const std::function<int(std::string_view bytes)>& write);
std::string HtmlPageText(const PageContent& page);

// The text as the page shows it: valid UTF-8 (bytes that are not UTF-8
// read as Windows-1252), control characters as their pictures.
void AppendPageChars(std::string& out, std::string_view text);
// The same as page text, with &, <, >, " and ' as character references.
void AppendPageText(std::string& out, std::string_view text);
// The same as a JSON string for the page's data, with <, > and & as \u
// escapes so that nothing in it ends the script element that holds it.
void AppendPageJson(std::string& out, std::string_view text);

}  // namespace tunevault
