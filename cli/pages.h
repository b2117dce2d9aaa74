// The web pages of tunevault-cli's commands (page/htmlpage.h): what each
// command's records hold, under a title that says what they are, with the
// command's own summary as the page's note.
#pragma once

#include <optional>
#include <string>

#include "cli/options.h"
#include "compare/sidecompare.h"
#include "listfile/songlist.h"
#include "page/htmlpage.h"

namespace tunevault::cli {

// Writes the page to the file, replaced only once it is written whole, or
// to standard output (none).
Status WritePage(const std::optional<std::string>& output, const PageContent& page);

// The page of a compare: what is left of each side, and the counts.
PageContent ComparePage(const SideCompareResult& result);
}  // namespace tunevault::cli
