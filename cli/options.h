// The command line of tunevault-cli, parsed.
//
//   tunevault-cli scan [--subdirs] [--sort artist|songname|size] [--inverted]
//                      [--tag TEXT] [--tags] [--audio] [--output FILE]
//                      [--format FORMAT] FOLDER...
//   tunevault-cli compare OWN FRIEND [--own LIST]... [--friend LIST]... [--loose]
//                         [--own-output FILE] [--friend-output FILE] [--pairs FILE]
//                         [--format FORMAT] [--output FILE]
//   tunevault-cli find TEXT LIST... [--format tsv|csv|json|html]
//   tunevault-cli doubles LIST... [--loose] [--format tsv|csv|json|html]
//   tunevault-cli group LIST... [--person NAME LIST...]... [--for LIST|NAME]
//                       [--loose] [--output FILE] [--format tsv|csv|json|html]
//   tunevault-cli --help | --version
//
// Options may stand before, between or after the operands, as "--name VALUE"
// or "--name=VALUE"; "--" ends the options, so a folder may begin with '-'.
// Some have a one-letter form (-s, -o, -t), read as getopt reads them:
// "-o FILE", "-oFILE", and letters grouped as in "-so FILE". An output file
// named "-" is standard output.
// A repeated option takes its last value, but for --own and --friend, which
// each add one more list to their side. ParseCommandLine never fails
// silently: anything it cannot take gives a Usage error with its reason,
// among them two outputs of compare that name one file
// (base/samefile.h), which would each replace it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "listfile/locationtag.h"
#include "listfile/songexport.h"

namespace tunevault::cli {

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
  bool html = false;                   // a web page of the records (format is then tsv)
  std::vector<std::string> folders;   // at least one
};

struct CompareOptions {
  bool catalogue = false;  // the own side is the whole catalogue (then `own` is empty)
  std::string own;
  std::string friends;
  std::vector<std::string> moreOwn;      // --own: more lists on the own side, after OWN
  std::vector<std::string> moreFriends;  // --friend: more lists on the friend's side
  bool loose = false;  // pair by loose key after the exact pass
  std::optional<std::string> ownOutput;
  std::optional<std::string> friendOutput;  // at most one of the outputs may be kStandardOutput
  std::optional<std::string> pairs;         // the loose pairs, as tsv; only with loose
  std::optional<std::string> better;        // the better copies of paired songs, as tsv
  std::optional<ExportFormat> format;       // none: the song list form; never m3u
  bool html = false;                        // one web page of both sides (format is then tsv)
  std::optional<std::string> output;        // the page; none: standard output
};

struct FindOptions {
  std::string text;
  bool catalogue = false;          // the whole catalogue first, a list a disk
  std::vector<std::string> lists;  // at least one, but with the catalogue
  ExportFormat format = ExportFormat::kTsv;  // never m3u
  bool html = false;                         // a web page of the records (format is then tsv)
};

struct DoublesOptions {
  bool catalogue = false;          // the whole catalogue first, a list a disk
  std::vector<std::string> lists;  // at least one, but with the catalogue
  bool loose = false;
  ExportFormat format = ExportFormat::kTsv;  // never m3u
  bool html = false;
};

// tunevault-cli catalogue add FOLDER [--label TEXT] | list [--format F] |
// rescan LABEL | remove LABEL | export [--format F] [--output FILE]
struct CatalogueOptions {
  enum class Action { kAdd, kList, kRescan, kRemove, kExport };
  Action action = Action::kList;
  std::string folder;  // add
  std::string label;   // add: --label (empty: the disk's own); rescan and remove: the disk
  ExportFormat format = ExportFormat::kTsv;  // list: never m3u
  std::optional<std::string> output;         // export; none: standard output
};

// tunevault-cli give FRIEND-LIST... --catalogue --to FOLDER [--dry-run]
// [--m3u FILE] [--loose]: the catalogue's songs the friend's lists lack.
struct GiveOptions {
  std::vector<std::string> friends;  // at least one
  std::string to;
  bool dryRun = false;
  bool loose = false;
  std::optional<std::string> playlist;  // what would be copied, as M3U; "-" standard output
};

// One person of a group: a LIST given alone (named by the list), or the
// lists that follow --person NAME, up to the next option.
struct GroupMember {
  std::optional<std::string> name;  // none: the list's own name
  std::vector<std::string> lists;   // at least one
};

struct GroupOptions {
  std::vector<GroupMember> people;  // at least one; with `lacking`, that person first
  bool lacking = false;             // --for: only what the first person lacks, and from whom
  bool loose = false;
  std::optional<std::string> output;  // none: standard output
  ExportFormat format = ExportFormat::kTsv;  // never m3u
  bool html = false;
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string reason;
};

using Command = std::variant<ScanOptions, CompareOptions, FindOptions, DoublesOptions, GroupOptions,
                             CatalogueOptions, GiveOptions, ShowHelp, ShowVersion, UsageError>;

Command ParseCommandLine(const std::vector<std::string>& args);

// The synopsis shown with a usage error, and the full text of --help.
extern const char kUsage[];
extern const char kHelp[];

}  // namespace tunevault::cli
