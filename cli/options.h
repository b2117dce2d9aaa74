// The command line of tunevault-cli, parsed.
//
//   tunevault-cli scan [--subdirs] [--sort artist|songname|size] [--inverted]
//                      [--tag TEXT] [--tags] [--audio] [--output FILE]
//                      [--format FORMAT] FOLDER...
//   tunevault-cli compare OWN FRIEND [--loose] [--own-output FILE] [--friend-output FILE]
//                         [--format FORMAT]
//   tunevault-cli --help | --version
//
// Options may stand before, between or after the operands, as "--name VALUE"
// or "--name=VALUE"; "--" ends the options, so a folder may begin with '-'.
// Some have a one-letter form (-s, -o, -t), read as getopt reads them:
// "-o FILE", "-oFILE", and letters grouped as in "-so FILE". An output file
// named "-" is standard output.
// A repeated option takes its last value. ParseCommandLine never fails
// silently: anything it cannot take gives a Usage error with its reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "listfile/songexport.h"

namespace tunevault::cli {

// The location tag takes at most this many characters, as the Extra options
// window's text box does.
inline constexpr int kMaxTagCharacters = 10;

// The output file name that stands for standard output.
inline constexpr std::string_view kStandardOutput = "-";

struct ScanOptions {
  bool subdirs = false;
  int sortColumn = 0;  // the main table's key column: 0 artist, 1 song name, 2 size
  bool inverted = false;
  std::string tag;                    // empty: no tag in force
  bool namesFromTags = false;         // artist and song from the files' tags where they hold both
  bool allAudio = false;              // every audio file, not only MP3 files
  std::optional<std::string> output;  // none: standard output
  std::optional<ExportFormat> format;  // none: the song list form
  std::vector<std::string> folders;   // at least one
};

struct CompareOptions {
  std::string own;
  std::string friends;
  bool loose = false;  // pair by loose key after the exact pass
  std::optional<std::string> ownOutput;
  std::optional<std::string> friendOutput;  // either, not both, may be kStandardOutput
  std::optional<ExportFormat> format;       // none: the song list form; never m3u
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string reason;
};

using Command = std::variant<ScanOptions, CompareOptions, ShowHelp, ShowVersion, UsageError>;

Command ParseCommandLine(const std::vector<std::string>& args);

// The synopsis shown with a usage error, and the full text of --help.
extern const char kUsage[];
extern const char kHelp[];

}  // namespace tunevault::cli
