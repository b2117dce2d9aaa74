// The commands of tunevault-cli that work on the catalogue (catalogue/):
// catalogue add, list, rescan, remove and export; give; and the catalogue
// as the lists of find and doubles and the own side of compare. Each
// returns the exit status: 0 done, 1 the catalogue, a list or a disk could
// not be read or written, or was refused (the message is on standard
// error, and the catalogue is as it was).
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogueside.h"
#include "cli/options.h"
#include "compare/sidelists.h"

namespace tunevault::cli {

int RunCatalogue(const CatalogueOptions& options);
int RunGive(const GiveOptions& options);
int RunFindInCatalogue(const FindOptions& options);
int RunDoublesInCatalogue(const DoublesOptions& options);

// Opens the whole catalogue and the lists at `more` after it as one side:
// the catalogue's disks first, a list each. Says on standard error what
// failed.
bool OpenCatalogueWithLists(CatalogueSide& catalogue, const std::vector<std::string>& more, SideLists& side);
// The same with the catalogue's file kept open in `file` and read as
// `reading` says.
bool OpenCatalogueWithLists(Catalogue& file, CatalogueSide::Reading reading, CatalogueSide& catalogue,
                            const std::vector<std::string>& more, SideLists& side);

// The records of `side` (opened by OpenCatalogueWithLists) at `positions`,
// in `format`: artist, song, list, size and path; the songs of the lists
// after the catalogue have no size or path.
std::string CatalogueRecordsText(ExportFormat format, const CatalogueSide& catalogue, const SideLists& side,
                                 const std::vector<size_t>& positions);
// The same written to standard output as they are made.
Status WriteCatalogueRecords(ExportFormat format, const CatalogueSide& catalogue, const SideLists& side,
                             const std::vector<size_t>& positions);

}  // namespace tunevault::cli
