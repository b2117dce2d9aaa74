// What a command writes, in the form --format asks for: the song list form
// the windows save, or one of the exports of listfile/songexport.h; to its
// file, which is replaced only once it is written whole, or to standard
// output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "cli/options.h"
#include "compare/loosepairs.h"
#include "compare/sidelists.h"
#include "listfile/songlist.h"
#include "mainlist/mainlist.h"

namespace tunevault::cli {

// Writes the scan's list where and as the options say: the song list form
// (saved to a file as Save List saves it) or the export, to the file or to
// standard output, made as it is written. A failure's message names the
// file that could not be written.
Status WriteScanOutput(const ScanOptions& options, MainList& list);

// The bytes of one side of a compare: the entries left, in the compare
// window's form with `width` or in the export format, each record with its
// list's name.
std::string CompareSideText(const CompareOptions& options, const SideLists& left, int32_t width);

// The entries of `side` at `positions` as records with their lists, in
// `format`.
std::string ListedText(ExportFormat format, const SideLists& side, const std::vector<size_t>& positions);
// The same records written to standard output as they are made, never held
// whole; on a terminal shown as WriteToStandardOutput shows them.
Status WriteListedRecords(ExportFormat format, const SideLists& side, const std::vector<size_t>& positions);

// What a loose pass paired, as tsv: a header line, then own artist, own
// song, friend artist and friend song of each pair.
std::string LoosePairsText(const SideLists& own, const SideLists& friends, const PositionPairs& pairs);

// A text made piece by piece: a MadeText hands each piece to the
// TextWrite it is given, in order, and returns the first nonzero result.
using TextWrite = std::function<int(std::string_view bytes)>;
using MadeText = std::function<int(const TextWrite& write)>;
// Writes the text as it is made to the file, replaced only once the text
// is written whole, or to standard output (none), shown as
// WriteToStandardOutput shows it on a terminal.
Status WriteMadeText(const std::optional<std::string>& output, const MadeText& make, bool tabSeparated);

bool IsStandardOutput(const std::string& output);

// Writes the bytes to standard output, all of them or fails. On a terminal
// their control bytes are shown as TerminalText shows them (cli/terminaltext.h),
// `tabSeparated` saying whether tabs are the output's separators.
Status WriteToStandardOutput(const std::string& bytes, bool tabSeparated = false);

bool StandardOutputIsATerminal();

}  // namespace tunevault::cli
