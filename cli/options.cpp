/*
 * Holds the help text and turns the arguments into a Command: the options of one sub-command, a
 * call for help or version, or a UsageError with the reason. ParseCommandLine picks a parser by
 * the first argument. The parser runs ReadArguments over an ArgumentReader, which splits options
 * from operands; ReadArguments looks each option up in the sub-command's table and passes it to
 * the parser's own function. Rules that join several options or the operands are checked after the
 * whole line is read, since options may stand anywhere. The first problem met ends the parse and
 * travels back as the return value.
 */
#include "cli/options.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/samefile.h"
#include "base/utf8chars.h"

namespace tunevault::cli {

// The usage lines, said on a wrong command line and at the head of --help.
#define TUNEVAULT_CLI_USAGE \
    "Usage: tunevault-cli scan [--subdirs] [--sort artist|songname|size] [--inverted]\n" \
    "                          [--tag TEXT] [--tags] [--audio] [--output FILE]\n" \
    "                          [--format FORMAT] FOLDER...\n" \
    "       tunevault-cli compare OWN FRIEND [--own LIST]... [--friend LIST]... [--loose]\n" \
    "                             [--own-output FILE] [--friend-output FILE] [--pairs FILE]\n" \
    "                             [--better FILE] [--format FORMAT] [--output FILE]\n" \
    "       tunevault-cli find TEXT LIST... [--format tsv|csv|json|html]\n" \
    "       tunevault-cli doubles LIST... [--loose] [--format tsv|csv|json|html]\n" \
    "       tunevault-cli group LIST... [--person NAME LIST...]... [--for LIST|NAME]\n" \
    "                           [--loose] [--output FILE] [--format tsv|csv|json|html]\n" \
    "       tunevault-cli catalogue add FOLDER [--label TEXT] | list [--format tsv|csv|json]\n" \
    "                             | rescan LABEL | remove LABEL | export [--format FORMAT] [--output FILE]\n" \
    "       tunevault-cli give FRIEND-LIST... --catalogue --to FOLDER [--dry-run] [--m3u FILE] [--loose]\n" \
    "       tunevault-cli --help | --version\n"

// This text and the head of kHelp come from one macro, joined to the literals that follow it by
// the compiler, so a usage line changed there changes in both.
const char kUsage[] = TUNEVAULT_CLI_USAGE;

const char kHelp[] = TUNEVAULT_CLI_USAGE
    "\n"
    "Tunevault's searches, song lists and compare without a window. The lists it\n"
    "writes are byte for byte the lists the window writes for the same work.\n"
    "\n"
    "scan: searches each FOLDER in turn for .mp3 files, as \"Search\" does, adding to\n"
    "one song list, and writes the list as \"Save List\" does.\n"
    "  -s, --subdirs         also search every folder below each FOLDER (\"Sub-dirs\")\n"
    "      --sort KEY        order by artist (the default), songname or size\n"
    "      --inverted        order the other way round (\"Inverted order\")\n"
    "  -t, --tag TEXT        add TEXT (at most 10 characters) to every line, as the\n"
    "                        Extra options window does\n"
    "      --tags            take the artist and song name from each file's tags\n"
    "                        (ID3v2, APE, ID3v1; with --audio also Vorbis\n"
    "                        comments, MP4, ASF, APE and ID3 in WAV and AIFF)\n"
    "                        where they hold both, as \"Names from tags\" in\n"
    "                        Extra options does; other files keep the names cut\n"
    "                        from their file names\n"
    "      --audio           list every audio file, not only .mp3 files: also\n"
    "                        .flac, .m4a, .aac, .ogg, .oga, .opus, .wma, .wv,\n"
    "                        .ape, .mpc, .aif, .aiff and .wav, in any letter case,\n"
    "                        as \"All audio files\" in Extra options does; each\n"
    "                        name is cut without its own extension\n"
    "  -o, --output FILE     write the list to FILE, which is replaced only once the\n"
    "                        whole list is written; without it, or with FILE -, the\n"
    "                        list goes to standard output\n"
    "      --format FORMAT   list (the default), tsv, csv, json, m3u or html\n"
    "  The number of files and their total size go to standard error, and a note\n"
    "  when a FOLDER searched without --subdirs holds no .mp3 file but has\n"
    "  sub-folders, or how many entries named like songs were passed over as\n"
    "  no files (FIFOs, devices, sockets, links that lead to no file).\n"
    "\n"
    "compare: opens the song lists OWN and FRIEND, takes away from both every song\n"
    "they share, as \"Compare lists\" does, and writes what is left on each side.\n"
    "      --own LIST            add LIST to the own side, which then holds OWN and\n"
    "                            every such LIST as one list (repeatable)\n"
    "      --friend LIST         add LIST to the friend's side (repeatable)\n"
    "  -l, --loose               then also pair songs spelled differently (case,\n"
    "                            accents, punctuation, spacing, a leading \"The\",\n"
    "                            \"&\" for \"and\"), as \"Loose match\" does\n"
    "      --own-output FILE     write what is left of the own side to FILE\n"
    "      --friend-output FILE  write what is left of the friend's side to FILE\n"
    "      --pairs FILE          with --loose, write what the loose pass paired to\n"
    "                            FILE as tsv: own artist, own song, friend artist,\n"
    "                            friend song\n"
    "      --better FILE         write, as tsv, every paired song whose two copies\n"
    "                            differ and which is better: the lossless one, else\n"
    "                            the one of at least 1.25 times the bitrate, else\n"
    "                            the longer by over 3 s and 2%; judged from lists\n"
    "                            that scan --tags wrote as tsv, csv or json\n"
    "      --format FORMAT       list (the default), tsv, csv, json or html\n"
    "  -o, --output FILE         with --format html, write the page of both sides,\n"
    "                            with what the compare found, to FILE\n"
    "  A side without an output file is not written; FILE - is standard output,\n"
    "  for one output at most. The number of songs left on each side and of pairs\n"
    "  found goes to standard error, and so does the number of lines a plain\n"
    "  list held that are no songs and were skipped. With --own or --friend, the\n"
    "  records of tsv, csv and json also hold list: the location tag of the list\n"
    "  the song is in, or the list's file name when it has none.\n"
    "  No two outputs may name one file.\n"
    "\n"
    "find: writes every song of the LISTs whose artist or song name holds TEXT,\n"
    "letter case, accents and punctuation aside, each with its list. Exit status\n"
    "1, and nothing written, when no song holds it; 2 when a LIST cannot be read.\n"
    "      --format FORMAT       tsv (the default), csv, json or html\n"
    "\n"
    "doubles: writes every song that stands more than once in the LISTs, taken\n"
    "together, its entries one after another, each with its list; the number of\n"
    "such songs and of their entries goes to standard error.\n"
    "  -l, --loose               songs spelled differently count as one, as\n"
    "                            \"Loose match\" pairs them\n"
    "      --format FORMAT       tsv (the default), csv, json or html\n"
    "\n"
    "group: sets the songs of several people's lists side by side: one record a\n"
    "song with artist, song, holders (how many people hold it) and a field for\n"
    "each person, \"yes\" when that person holds the song, empty when not. Each\n"
    "LIST is a person, named by its location tag or else its file name.\n"
    "      --person NAME LIST... the LISTs that follow, up to the next option, are\n"
    "                            one person's, NAME (repeatable)\n"
    "      --for LIST|NAME       only the songs this person (a list, or the NAME of\n"
    "                            a --person) lacks, with from: who holds each\n"
    "  -l, --loose               songs spelled differently count as one, as\n"
    "                            \"Loose match\" pairs them\n"
    "  -o, --output FILE         write the records to FILE; standard output without\n"
    "      --format FORMAT       tsv (the default), csv, json or html\n"
    "  What the group holds goes to standard error.\n"
    "\n"
    "Formats: list is the song list the windows save. tsv, csv and json give one\n"
    "record per song, with the fields artist and song and, for scan, size (in\n"
    "bytes) and path (absolute), for find and doubles list; the artist and the\n"
    "song are those of the list without its column padding. tsv writes tab,\n"
    "line breaks and backslash as \\t, \\n, \\r and \\\\; csv quotes as RFC 4180\n"
    "does; csv and json write bytes that are not UTF-8 as U+FFFD. With --audio,\n"
    "scan's records also hold format (the file's extension in lower case). m3u is\n"
    "a playlist of the songs found. Every format but list ends its lines with LF.\n"
    "html is one web page of the tsv records that any browser opens: its columns\n"
    "sort when their title is clicked, a find box narrows the rows, it prints\n"
    "without its controls, and it loads nothing from elsewhere.\n"
    "\n"
    "Options may stand before, between or after the operands; a value may follow\n"
    "as --name=VALUE or right after a short option (-oFILE), and short options\n"
    "may be grouped (-so FILE). -- ends the options.\n"
    "\n"
    "catalogue: the disks you keep songs on, remembered with their songs in\n"
    "$XDG_DATA_HOME/tunevault/catalogue.sqlite (~/.local/share/tunevault), so\n"
    "that a disk's songs can be searched and compared when it is not plugged in.\n"
    "  add FOLDER [--label TEXT]  scans FOLDER and every folder below it for\n"
    "                            every audio file, names from tags, and keeps it\n"
    "                            as a disk, labelled TEXT, else by its file\n"
    "                            system's label, else by the folder's name\n"
    "  list [--format FORMAT]    the disks as tsv (the default), csv or json:\n"
    "                            label, songs, size, capacity, free (bytes),\n"
    "                            scanned (ISO date and time), mounted (1 or 0),\n"
    "                            uuid, folder\n"
    "  rescan LABEL              scans the disk again and replaces its songs; a\n"
    "                            disk that is not plugged in, or a scan that finds\n"
    "                            no song, keeps them and exits with status 1\n"
    "  remove LABEL              forgets the disk and its songs\n"
    "  export [--format FORMAT] [--output FILE]\n"
    "                            every song, its disk as list, with size and path,\n"
    "                            as tsv (the default), csv, json or m3u\n"
    "  --catalogue makes the whole catalogue, a list a disk, the LISTs of find and\n"
    "  doubles (then no LIST is needed) and the own side of compare (then every\n"
    "  list given is the friend's); their records then hold list, size and path.\n"
    "\n"
    "give: copies the catalogue's songs that the FRIEND-LISTs lack (as compare\n"
    "--catalogue finds them) from the disks plugged in into FOLDER, each below\n"
    "the path it has on its disk. The free space is checked first; a file there\n"
    "already is never replaced; songs on disks not plugged in are counted and\n"
    "named on standard error.\n"
    "      --dry-run             copies nothing, says what would be copied\n"
    "      --m3u FILE            writes what would be copied as an M3U playlist\n"
    "  -l, --loose               pairs songs spelled differently, as compare does\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written (nothing is\n"
    "written then) or find found nothing, 2 the command line was not understood\n"
    "or, for find, a file could not be read or written.\n";
#undef TUNEVAULT_CLI_USAGE

namespace {

// A one-letter option and the long option it stands for.
struct ShortOption {
  char letter;
  std::string_view name;
  // Must agree with what the sub-command's option table says of the long name. Were it false for
  // an option with a value, "-oFILE" would leave "FILE" to be read as four more letters, and the
  // option would take the next argument as its value.
  bool takesValue;
};

// A letter here only stands for a long name; whether the sub-command takes that name is decided by
// its OptionName table in ReadArguments.
constexpr ShortOption kScanShortOptions[] = {{'s', "--subdirs", false}, {'o', "--output", true}, {'t', "--tag", true}};
constexpr ShortOption kCompareShortOptions[] = {{'l', "--loose", false}, {'o', "--output", true}};
constexpr ShortOption kDoublesShortOptions[] = {{'l', "--loose", false}};

// Walks the arguments after the sub-command, splitting options from operands.
// Short options are read as getopt reads them: "-s -o FILE", "-soFILE" and
// "-so FILE" are the same; each comes back under its long name.
class ArgumentReader {
 public:
  // `first` is the index of the first argument to read; the parsers pass 1 to step over the
  // sub-command's name. Neither the arguments nor the table of short options is copied, so both
  // must outlive the reader.
  ArgumentReader(const std::vector<std::string>& args, size_t first, std::span<const ShortOption> shortOptions = {})
      : args_(args), next_(first), shortOptions_(shortOptions) {}

  // Reads the next argument. Returns false at the end. An option comes back
  // with `name` set ("--output") and, for "--output=x" or "-ox",
  // `inlineValue`. A letter that is no short option comes back as "-x".
  bool Next(std::string& name, std::optional<std::string>& inlineValue, std::string& operand) {
    // All three are emptied because the caller reuses them and tells the kinds apart by `name`:
    // left empty, it means an operand, which may itself be an empty string.
    name.clear();
    inlineValue.reset();
    operand.clear();
    // The rest of a group such as "-so" comes before the next argument, so the options come back
    // in the order they were typed.
    if (!letters_.empty()) return NextLetter(name, inlineValue);
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      if (!optionsEnded_ && arg == "--") {
        // Only the first "--" is dropped. After it a further "--", or a name that starts with a
        // dash, is an operand like any other.
        optionsEnded_ = true;
        continue;
      }
      if (!optionsEnded_ && arg.starts_with("--")) {
        // The first "=" splits name from value, so "--tag=a=b" gives "--tag" and "a=b". Without
        // one, substr takes the whole argument and `inlineValue` stays unset, which is not the
        // same as the empty value of "--tag=".
        const size_t equals = arg.find('=');
        name = arg.substr(0, equals);
        if (equals != std::string::npos) inlineValue = arg.substr(equals + 1);
      } else if (!optionsEnded_ && arg.size() > 1 && arg[0] == '-') {
        // A lone "-" does not get here, its size being 1: it is an operand. For "-so" this keeps
        // "so", of which NextLetter gives back "s" now and "o" on the next call.
        letters_ = arg.substr(1);
        return NextLetter(name, inlineValue);
      } else {
        operand = arg;
      }
      return true;
    }
    return false;
  }

  // The value of an option that takes one: its "=value", else the next argument.
  std::optional<std::string> Value(const std::optional<std::string>& inlineValue) {
    // A value given after "=" counts even when it is empty; ReadValue and the options' own checks
    // decide whether empty will do.
    if (inlineValue) return inlineValue;
    // The next argument is taken whatever it looks like: in "--tag --loose" the tag is "--loose".
    // Stepping past it keeps Next from reading it again as an option or an operand.
    if (next_ < args_.size()) return args_[next_++];
    return std::nullopt;
  }

 private:
  // The first of the letters left of a group such as "-so"; an option that
  // takes a value takes the rest of the group as it.
  bool NextLetter(std::string& name, std::optional<std::string>& inlineValue) {
    // Needs at least one letter left; both calls in Next make sure of that.
    const char letter = letters_[0];
    letters_.erase(0, 1);
    // Stays as the name when no entry below has the letter, so that ReadArguments finds it in no
    // table and reports it as the user typed it.
    name = std::string("-") + letter;
    for (const ShortOption& option : shortOptions_) {
      if (option.letter != letter) continue;
      name = option.name;
      // In "-soFILE" the letter s takes no value and leaves "oFILE"; o then takes "FILE" as its
      // inline value. In "-so FILE" nothing is left after o, so `inlineValue` stays unset and
      // Value fetches the next argument.
      if (option.takesValue && !letters_.empty()) {
        inlineValue = letters_;
        // Emptied so that the next call goes on with the next argument instead of reading the
        // value's characters as options.
        letters_.clear();
      }
    }
    return true;
  }

  // A reference to the caller's vector, see the constructor.
  const std::vector<std::string>& args_;
  // Index of the first argument not yet read. Both Next and Value move it on, which is how an
  // option's value is kept out of the operands.
  size_t next_;
  std::span<const ShortOption> shortOptions_;
  std::string letters_;  // of a group of short options, those not yet read
  bool optionsEnded_ = false;
};

// What an option of a sub-command takes after its name.
enum class Takes {
  kNothing,   // a flag: "--loose", never "--loose=x"
  kValue,     // "--sort size" or "--sort=size"
  kFileName,  // a value that may not be empty
};

// One long option of a sub-command. A name in a table must also have its branch in the function
// that applies the options: several of those end in an else that takes whatever name is left, so a
// name added to the table alone would set the wrong field.
struct OptionName {
  std::string_view name;
  Takes takes;
};

// What `apply` makes of one option: the reason it cannot take the value,
// or nothing.
using OptionProblem = std::optional<UsageError>;

// The value of the option `option`, read as `name` with `inlineValue`:
// empty for a flag, else its "=value" or the next argument. Gives the reason
// a flag has a value or an option that takes one has none, or nothing.
OptionProblem ReadValue(ArgumentReader& reader, const OptionName& option, const std::string& name,
                        const std::optional<std::string>& inlineValue, std::string& value) {
  // The caller uses one string for all options; without this a flag would be passed on with the
  // value of the option before it.
  value.clear();
  if (option.takes == Takes::kNothing) {
    // Only the long form can get here, as in "--loose=x": a letter that takes no value leaves the
    // rest of its group as further letters.
    if (inlineValue) return UsageError{name + " takes no value"};
    return std::nullopt;
  }
  std::optional<std::string> given = reader.Value(inlineValue);
  // A missing value and an empty one get the same message here. For kValue an empty value passes,
  // so an option that cannot use one has to refuse it itself, as --person and --for do.
  if (option.takes == Takes::kFileName && (!given || given->empty())) return UsageError{name + " needs a file name"};
  if (!given) return UsageError{name + " needs a value"};
  value = std::move(*given);
  return std::nullopt;
}

// Reads every argument after the sub-command `command`. Operands go to
// `operands` in their order. Each option must be one of `known`, with a
// value as ReadValue takes it; it is then passed to `apply(name, value)`,
// which gives the reason it cannot take it, or nothing. Gives the first
// reason the arguments cannot be taken, in the order they stand, or nothing.
template <typename Apply>
OptionProblem ReadArguments(ArgumentReader& reader, std::string_view command, std::span<const OptionName> known,
                            std::vector<std::string>& operands, Apply&& apply) {
  std::string name, operand, value;
  std::optional<std::string> inlineValue;
  while (reader.Next(name, inlineValue, operand)) {
    // An empty name marks an operand. Even an empty argument is kept, so the counts the parsers
    // check include it.
    if (name.empty()) {
      operands.push_back(operand);
      continue;
    }
    // The name must match in full; a shortened one such as "--sub" is unknown, unlike with
    // getopt_long.
    const auto option =
        std::find_if(known.begin(), known.end(), [&name](const OptionName& candidate) { return candidate.name == name; });
    if (option == known.end()) return UsageError{"unknown option for " + std::string(command) + ": " + name};
    // The value is read before `apply` sees the option, so `apply` can rely on a flag having none
    // and a kFileName value not being empty.
    if (OptionProblem problem = ReadValue(reader, *option, name, inlineValue, value)) return problem;
    if (OptionProblem problem = apply(name, value)) return problem;
  }
  return std::nullopt;
}

// The --format value: "list", the song list, gives none.
bool ParseFormat(const std::string& value, bool playlists, std::optional<ExportFormat>& format) {
  // "list" is not an ExportFormat, so it is told by the unset optional. It also undoes an earlier
  // --format, as the last one given counts.
  if (value == "list") {
    format.reset();
    return true;
  }
  format = ParseExportFormat(value);
  // False for a name ParseExportFormat does not give a format for, and for m3u where `playlists`
  // is false. `format` may have been changed by then, which does no harm since the callers give up
  // with a UsageError.
  return format && (playlists || *format != ExportFormat::kM3u);
}

// The records' format of find, doubles and group: tsv unless told
// otherwise; html is a web page of the tsv records.
OptionProblem ParseRecordFormat(const std::string& value, ExportFormat& format, bool& html) {
  // Set anew each time, so that "--format html --format csv" ends as csv and not as a page. For
  // html the format becomes kTsv, the records the page is made from.
  html = value == "html";
  const std::optional<ExportFormat> parsed = html ? ExportFormat::kTsv : ParseExportFormat(value);
  // A playlist is refused although ParseExportFormat knows it: these commands write records, and
  // their lists need not say where a song's file is.
  if (!parsed || *parsed == ExportFormat::kM3u)
    return UsageError{"--format takes tsv, csv, json or html, not '" + value + "'"};
  format = *parsed;
  return std::nullopt;
}

// --output is a kValue here, not a kFileName: TakeScanOption does the test for an empty name
// itself.
constexpr OptionName kScanOptions[] = {
    {"--subdirs", Takes::kNothing}, {"--inverted", Takes::kNothing}, {"--tags", Takes::kNothing},
    {"--audio", Takes::kNothing},   {"--sort", Takes::kValue},       {"--tag", Takes::kValue},
    {"--output", Takes::kValue},    {"--format", Takes::kValue},
};

// The sort keys in the order of the main table's key columns.
constexpr std::string_view kSortKeys[] = {"artist", "songname", "size"};

// Sets the field that goes with one option and gives a reason when the value will not do. A
// repeated option overwrites the earlier value, so the last one counts. The name is known to be in
// kScanOptions, which is why the last two branches need not test for --output.
OptionProblem TakeScanOption(const std::string& name, const std::string& value, ScanOptions& options) {
  if (name == "--subdirs") {
    options.subdirs = true;
  } else if (name == "--inverted") {
    options.inverted = true;
  } else if (name == "--tags") {
    options.namesFromTags = true;
  } else if (name == "--audio") {
    options.allAudio = true;
  } else if (name == "--sort") {
    const auto* key = std::find(std::begin(kSortKeys), std::end(kSortKeys), value);
    if (key == std::end(kSortKeys)) return UsageError{"--sort takes artist, songname or size, not '" + value + "'"};
    // The key's place in kSortKeys is the column number: artist gives 0, songname 1, size 2.
    // Reordering that table would make --sort order by another column.
    options.sortColumn = static_cast<int>(key - std::begin(kSortKeys));
  } else if (name == "--tag") {
    // The limit is on characters, so it is held against CharCount and not against the number of
    // bytes, which is larger for text beyond ASCII.
    if (CharCount(value) > kMaxTagCharacters)
      return UsageError{"--tag takes at most " + std::to_string(kMaxTagCharacters) + " characters"};
    options.tag = value;
  } else if (name == "--format") {
    // "html" is kept out of ParseFormat and stands as this flag with the tsv format beside it.
    // Unlike compare, scan passes true for playlists: it knows the files it found.
    options.html = value == "html";
    if (!ParseFormat(options.html ? "tsv" : value, true, options.format))
      return UsageError{"--format takes list, tsv, csv, json, m3u or html, not '" + value + "'"};
  } else if (value.empty()) {  // --output
    return UsageError{"--output needs a file name"};
  } else if (value == kStandardOutput) {
    // An unset output stands for standard output, so a later "--output -" also takes back a file
    // named earlier.
    options.output.reset();
  } else {
    options.output = value;
  }
  return std::nullopt;
}

// Operands go straight into the folders, in the order they are to be searched. The test for at
// least one folder has to wait until the arguments are used up, since options may come first.
Command ParseScan(const std::vector<std::string>& args) {
  ScanOptions options;
  ArgumentReader reader(args, 1, kScanShortOptions);
  const auto take = [&options](const std::string& name, const std::string& value) {
    return TakeScanOption(name, value, options);
  };
  if (OptionProblem problem = ReadArguments(reader, "scan", kScanOptions, options.folders, take)) return *problem;
  if (options.folders.empty()) return UsageError{"scan needs at least one FOLDER"};
  return options;
}

// The outputs are kFileName options, so an empty name is refused before TakeCompareOption sees it.
constexpr OptionName kCompareOptions[] = {
    {"--loose", Takes::kNothing},       {"--format", Takes::kValue}, {"--own-output", Takes::kFileName},
    {"--friend-output", Takes::kFileName}, {"--own", Takes::kFileName}, {"--friend", Takes::kFileName},
    {"--pairs", Takes::kFileName},      {"--output", Takes::kFileName},
    {"--catalogue", Takes::kNothing},   {"--better", Takes::kFileName},
};

// --own and --friend add to their side and may be repeated; for the other options with a value the
// last one counts. Rules between options are left to ParseCompare, because an option that another
// depends on may still follow.
OptionProblem TakeCompareOption(const std::string& name, const std::string& value, CompareOptions& options) {
  if (name == "--loose") {
    options.loose = true;
  } else if (name == "--catalogue") {
    options.catalogue = true;
  } else if (name == "--format") {
    options.html = value == "html";
    if (!ParseFormat(options.html ? "tsv" : value, false, options.format))
      return UsageError{"--format takes list, tsv, csv, json or html for compare, not '" + value + "'"};
  } else if (name == "--output") {
    options.output = value;
  } else if (name == "--own") {
    options.moreOwn.push_back(value);
  } else if (name == "--friend") {
    options.moreFriends.push_back(value);
  } else if (name == "--better") {
    options.better = value;
  } else {
    (name == "--own-output" ? options.ownOutput : name == "--friend-output" ? options.friendOutput : options.pairs) =
        value;
  }
  return std::nullopt;
}

// Reads the whole line, then checks in an order that matters: the number of lists, what html
// allows, standard output, --pairs, and outputs that share a file. The operands are spread over
// the two sides last, when nothing can fail any more.
Command ParseCompare(const std::vector<std::string>& args) {
  CompareOptions options;
  std::vector<std::string> lists;
  ArgumentReader reader(args, 1, kCompareShortOptions);
  const auto take = [&options](const std::string& name, const std::string& value) {
    return TakeCompareOption(name, value, options);
  };
  if (OptionProblem problem = ReadArguments(reader, "compare", kCompareOptions, lists, take)) return *problem;
  // With the catalogue as the own side, every list given is the friend's.
  if (options.catalogue && lists.empty()) return UsageError{"compare --catalogue needs at least one FRIEND list"};
  // Exactly two, so that it is plain which list is whose; further lists come with --own and
  // --friend. With --catalogue one or more will do, as they all go to one side.
  if (!options.catalogue && lists.size() != 2) return UsageError{"compare needs two lists, OWN and FRIEND"};
  // A page holds both sides and what the compare found: one output.
  if (options.html && (options.ownOutput || options.friendOutput || options.pairs || options.better))
    return UsageError{"--format html writes one page of both sides: give it --output FILE, not --own-output, "
                      "--friend-output, --pairs or --better"};
  if (options.output && !options.html)
    return UsageError{"--output is for --format html; each side is written with --own-output and --friend-output"};
  // Comes after the test above, so that "--output -" without html is refused like any other
  // --output. Unset then means that the page goes to standard output.
  if (options.output == kStandardOutput) options.output.reset();
  // Each comparison adds 1 when it holds, and an output that was not given equals nothing.
  // "--own-output - --pairs -" gives 2 and is refused: the two texts would run into one another.
  const int toStandardOutput = (options.ownOutput == kStandardOutput) + (options.friendOutput == kStandardOutput) +
                               (options.pairs == kStandardOutput) + (options.better == kStandardOutput);
  if (toStandardOutput > 1)
    return UsageError{"only one of --own-output, --friend-output, --pairs and --better can be - (standard output)"};
  if (options.pairs && !options.loose) return UsageError{"--pairs needs --loose: only a loose compare pairs loosely"};
  // Each output replaces its file: two for one file would leave only the
  // last one's.
  const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
      {"--own-output", &options.ownOutput}, {"--friend-output", &options.friendOutput}, {"--pairs", &options.pairs},
      {"--better", &options.better}};
  // Compares each output with those after it, so the four give six pairs, each looked at once. Two
  // outputs that are both "-" were refused above and do not reach this.
  for (size_t i = 0; i < std::size(outputs); ++i) {
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      const std::optional<std::string>&first = *outputs[i].second, &second = *outputs[j].second;
      // SameFile is asked rather than the strings compared, because one file can be written in
      // more than one way, such as "a" and "./a".
      if (first && second && SameFile(*first, *second))
        return UsageError{std::string(outputs[i].first) + " and " + outputs[j].first + " name the same file, '" +
                          *second + "'"};
    }
  }
  if (options.catalogue) {
    // The operands come before the --friend lists: with operands A and B and "--friend C",
    // `friends` is A and `moreFriends` is B, C. `own` is left unset; RunCompare opens the
    // catalogue in its place, with the --own lists after it.
    options.friends = lists[0];
    options.moreFriends.insert(options.moreFriends.begin(), lists.begin() + 1, lists.end());
    return options;
  }
  options.own = lists[0];
  options.friends = lists[1];
  return options;
}

constexpr OptionName kFindOptions[] = {{"--format", Takes::kValue}, {"--catalogue", Takes::kNothing}};

// The first operand is the text and the rest are lists. They can be told apart only by their
// place, so they are gathered first and split after the count is known to be enough.
Command ParseFind(const std::vector<std::string>& args) {
  FindOptions options;
  std::vector<std::string> operands;
  ArgumentReader reader(args, 1);
  const auto take = [&options](const std::string& name, const std::string& value) -> OptionProblem {
    // --format and --catalogue are the two names in the table, so what is not --catalogue must be
    // --format.
    if (name != "--catalogue") return ParseRecordFormat(value, options.format, options.html);
    options.catalogue = true;
    return std::nullopt;
  };
  if (OptionProblem problem = ReadArguments(reader, "find", kFindOptions, operands, take)) return *problem;
  // The text alone is enough with --catalogue, which is itself the list to look through; `lists`
  // is then empty. Checked before front() is called, which needs an operand.
  if (operands.size() < (options.catalogue ? 1u : 2u)) return UsageError{"find needs a TEXT and at least one LIST"};
  options.text = operands.front();
  options.lists.assign(operands.begin() + 1, operands.end());
  return options;
}

constexpr OptionName kDoublesOptions[] = {
    {"--loose", Takes::kNothing}, {"--format", Takes::kValue}, {"--catalogue", Takes::kNothing}};

// Operands go straight into the lists. None are needed with --catalogue, and as that flag may come
// last, the test waits for the end of the line.
Command ParseDoubles(const std::vector<std::string>& args) {
  DoublesOptions options;
  ArgumentReader reader(args, 1, kDoublesShortOptions);
  const auto take = [&options](const std::string& name, const std::string& value) -> OptionProblem {
    if (name == "--format") return ParseRecordFormat(value, options.format, options.html);
    (name == "--loose" ? options.loose : options.catalogue) = true;
    return std::nullopt;
  };
  if (OptionProblem problem = ReadArguments(reader, "doubles", kDoublesOptions, options.lists, take)) return *problem;
  if (options.lists.empty() && !options.catalogue) return UsageError{"doubles needs at least one LIST"};
  return options;
}

constexpr OptionName kCatalogueOptions[] = {
    {"--label", Takes::kValue}, {"--format", Takes::kValue}, {"--output", Takes::kFileName}};

// The catalogue command an operand names.
std::optional<CatalogueOptions::Action> CatalogueAction(std::string_view name) {
  using Action = CatalogueOptions::Action;
  // Names match exactly, letter case included. A command added here also needs its place in
  // kOperand and in the count of operands ParseCatalogue works out.
  static constexpr std::pair<std::string_view, Action> kActions[] = {{"add", Action::kAdd},
                                                                    {"list", Action::kList},
                                                                    {"rescan", Action::kRescan},
                                                                    {"remove", Action::kRemove},
                                                                    {"export", Action::kExport}};
  for (const auto& [known, action] : kActions)
    if (known == name) return action;
  return std::nullopt;
}

// Whether a catalogue command has its operands: list and export none, add
// a folder, rescan and remove a disk's label.
OptionProblem CatalogueOperandProblem(const std::vector<std::string>& operands, CatalogueOptions::Action action,
                                      size_t wanted) {
  // The command's own name is operands[0] and is counted: `wanted` is 1 for a command that takes
  // nothing more and 2 for one that takes a folder or a label. The caller has made sure that there
  // is an operand.
  if (operands.size() == wanted) return std::nullopt;
  // Indexed by the number of the Action, so the entries must stand in the order of that enum.
  // Those of list and export are not used, as `wanted` is 1 for them.
  static constexpr const char* kOperand[] = {"a FOLDER", "", "a disk's LABEL", "a disk's LABEL", ""};
  return UsageError{"catalogue " + operands[0] +
                    (wanted == 1 ? std::string(" takes no operand")
                                 : std::string(" needs ") + kOperand[static_cast<int>(action)])};
}

// Whether each option given is one the command takes (--label add,
// --output export, --format list and export), with a value it takes; the
// format is set in `options`.
OptionProblem CatalogueOptionProblem(CatalogueOptions& options, const std::optional<std::string>& label,
                                     const std::optional<std::string>& format) {
  using Action = CatalogueOptions::Action;
  // `label` and `format` are optionals so that an option that was not given can be told from one
  // with an empty value: the tests ask whether it was typed at all. The action must be set in
  // `options` before this is called.
  if (label && options.action != Action::kAdd) return UsageError{"--label is for catalogue add"};
  if (label && label->empty()) return UsageError{"--label needs a text"};
  if (options.output && options.action != Action::kExport) return UsageError{"--output is for catalogue export"};
  // Leaves the format `options` came with, so that a command without --format gets the default.
  if (!format) return std::nullopt;
  if (options.action != Action::kList && options.action != Action::kExport)
    return UsageError{"--format is for catalogue list and catalogue export"};
  const std::optional<ExportFormat> parsed = ParseExportFormat(*format);
  // Export takes m3u and list does not, since a playlist names songs and list writes a record per
  // disk. The message names m3u only for export.
  if (!parsed || (options.action == Action::kList && *parsed == ExportFormat::kM3u))
    return UsageError{"--format takes tsv, csv or json" +
                      std::string(options.action == Action::kExport ? " or m3u" : "") + ", not '" + *format + "'"};
  options.format = *parsed;
  return std::nullopt;
}

// Options are only collected while the line is read. Which of them are allowed depends on the
// command, and that may come after them, as in "catalogue --format m3u export"; so the command is
// found first, then its operands are counted, then its options are judged.
Command ParseCatalogue(const std::vector<std::string>& args) {
  using Action = CatalogueOptions::Action;
  CatalogueOptions options;
  // The format is kept as text until the command is known, because list and export do not take the
  // same ones. With a repeated option only the last value is judged.
  std::optional<std::string> label, format;
  std::vector<std::string> operands;
  ArgumentReader reader(args, 1);
  const auto take = [&](const std::string& name, const std::string& value) -> OptionProblem {
    (name == "--label" ? label : name == "--format" ? format : options.output) = value;
    return std::nullopt;
  };
  if (OptionProblem problem = ReadArguments(reader, "catalogue", kCatalogueOptions, operands, take)) return *problem;
  if (operands.empty()) return UsageError{"catalogue needs one of add, list, rescan, remove and export"};
  const std::optional<Action> action = CatalogueAction(operands[0]);
  if (!action) return UsageError{"unknown catalogue command: " + operands[0]};
  options.action = *action;
  // list and export stand alone; the other three need one operand after the name. This also guards
  // the reads of operands[1] below, which take place only when `wanted` is 2.
  const size_t wanted = options.action == Action::kList || options.action == Action::kExport ? 1 : 2;
  if (OptionProblem problem = CatalogueOperandProblem(operands, options.action, wanted)) return *problem;
  if (OptionProblem problem = CatalogueOptionProblem(options, label, format)) return *problem;
  // Done after the options were judged, so that "--output -" with a command other than export is
  // still refused.
  if (options.output && *options.output == kStandardOutput) options.output.reset();
  if (options.action == Action::kAdd) {
    options.folder = operands[1];
    options.label = label.value_or("");
  } else if (wanted == 2) {
    // For rescan and remove the label is the operand, while add has it from --label and uses its
    // operand as the folder.
    options.label = operands[1];
  }
  return options;
}

constexpr OptionName kGiveOptions[] = {{"--catalogue", Takes::kNothing}, {"--to", Takes::kFileName},
                                       {"--dry-run", Takes::kNothing},   {"--loose", Takes::kNothing},
                                       {"--m3u", Takes::kFileName}};

// Shares compare's short options, so -l means --loose here as well. The operands are the friend's
// lists.
Command ParseGive(const std::vector<std::string>& args) {
  GiveOptions options;
  ArgumentReader reader(args, 1, kCompareShortOptions);
  const auto take = [&](const std::string& name, const std::string& value) -> OptionProblem {
    if (name == "--to")
      options.to = value;
    else if (name == "--m3u")
      options.playlist = value;
    else if (name == "--dry-run")
      options.dryRun = true;
    else if (name == "--loose")
      options.loose = true;
    return std::nullopt;
  };
  if (OptionProblem problem = ReadArguments(reader, "give", kGiveOptions, options.friends, take)) return *problem;
  if (options.friends.empty()) return UsageError{"give needs at least one FRIEND-LIST"};
  // An unset --to shows as an empty folder: being a kFileName, it cannot have been given as empty.
  if (options.to.empty()) return UsageError{"give needs --to FOLDER, where the songs go"};
  return options;
}

constexpr OptionName kGroupOptions[] = {{"--loose", Takes::kNothing}, {"--format", Takes::kValue},
                                       {"--person", Takes::kValue}, {"--for", Takes::kValue},
                                       {"--output", Takes::kFileName}};

// A group's command line as it is read: the operands, each --person with
// the operands that follow it up to the next option, and --for's value.
struct GroupArguments {
  struct Named {
    std::string name;
    // Indices into `operands`, `end` being one past the last. Indices stay good while `operands`
    // grows, where iterators would not. The ranges do not overlap and stand in rising order, on
    // which GroupPeople relies.
    size_t begin, end;  // the operands it takes
  };
  std::vector<std::string> operands;
  std::vector<Named> named;
  bool joining = false;  // the last --person still takes the operands read
  std::optional<std::string> lacking;
};

// Takes one option of group into `options` and `read`: the problem with
// it, or none.
OptionProblem TakeGroupOption(const std::string& name, const std::string& value, GroupArguments& read,
                              GroupOptions& options) {
  // Closes the open person before the option is handled, whichever it is. In "a --person Bob b c
  // --loose d" the operands read by --loose are a, b and c, so Bob's range ends at 3 and d is a
  // person of its own.
  if (read.joining) read.named.back().end = read.operands.size();
  read.joining = false;
  if (name == "--loose") {
    options.loose = true;
  } else if (name == "--format") {
    return ParseRecordFormat(value, options.format, options.html);
  } else if (name == "--person") {
    if (value.empty()) return UsageError{"--person needs a NAME"};
    // Names must differ among the --person entries, as --for finds a person by name and could mean
    // either of two.
    const bool given = std::any_of(read.named.begin(), read.named.end(),
                                   [&](const GroupArguments::Named& person) { return person.name == value; });
    if (given) return UsageError{"--person " + value + " is given twice"};
    // Begins where the next operand will land and is empty until it is closed. With one operand
    // read before it, Bob starts as 1 to 1.
    read.named.push_back({value, read.operands.size(), read.operands.size()});
    read.joining = true;
  } else if (name == "--for") {
    if (value.empty()) return UsageError{"--for needs a LIST or a NAME"};
    if (read.lacking) return UsageError{"--for is given twice"};
    // Only kept here: it may name a --person that comes later, so it is looked up once the people
    // are known.
    read.lacking = value;
  } else if (value == kStandardOutput) {
    options.output.reset();
  } else {
    options.output = value;
  }
  return std::nullopt;
}

// The people in the order they stand: each operand outside a --person is
// one, each --person where it stands, with the operands it takes; a
// --person that takes none is a problem.
OptionProblem GroupPeople(const GroupArguments& read, std::vector<GroupMember>& people) {
  // One pass merges the ranges with the loose operands, which works because the ranges were noted
  // in the order of the operands.
  auto nextNamed = read.named.begin();
  // Runs one step past the last operand, to meet a --person at the very end: in "a --person Bob"
  // Bob begins at 1, which is the number of operands, and has to be reported as having no list.
  for (size_t i = 0; i <= read.operands.size(); ++i) {
    for (; nextNamed != read.named.end() && nextNamed->begin == i; ++nextNamed) {
      if (nextNamed->end == nextNamed->begin) return UsageError{"--person " + nextNamed->name + " needs at least one LIST"};
      people.push_back({nextNamed->name, {read.operands.begin() + static_cast<std::ptrdiff_t>(nextNamed->begin),
                                          read.operands.begin() + static_cast<std::ptrdiff_t>(nextNamed->end)}});
      // Jumps over the operands just taken, which would otherwise each become a person as well.
      // With a, b, c, d and Bob from 1 to 3, pass 0 adds a; pass 1 adds Bob with b and c, moves to
      // 3 and adds d. The inner loop then catches a --person that begins right where this one
      // ended.
      i = nextNamed->end;
    }
    // The test is needed since the jump above may have moved `i` to the end. Such a person has no
    // name yet; RunGroup gives it that of its list.
    if (i < read.operands.size()) people.push_back({std::nullopt, {read.operands[i]}});
  }
  return std::nullopt;
}

// --for LIST|NAME: that person first, the NAME of a --person, else a list
// of its own (taken out of the others where it stands among them).
OptionProblem PutLackingFirst(const std::string& lacking, std::vector<GroupMember>& people) {
  // `name` is optional, and an unset one is equal to no text, so this finds only people given with
  // --person.
  const auto person =
      std::find_if(people.begin(), people.end(), [&](const GroupMember& member) { return member.name == lacking; });
  // Copied out before the erase below, which ends the life of the entry and makes the iterator
  // useless.
  GroupMember first = person != people.end() ? *person : GroupMember{std::nullopt, {lacking}};
  if (person != people.end()) people.erase(person);
  // The place matters: RunGroup asks for what person 0 lacks, so the one named by --for must be
  // the first.
  people.insert(people.begin(), std::move(first));
  // Counted after the insert, so it includes the person just put first: "group --for a" alone
  // leaves one, and there is nobody to have what that one lacks.
  if (people.size() < 2) return UsageError{"group --for needs at least one other LIST"};
  return std::nullopt;
}

Command ParseGroup(const std::vector<std::string>& args) {
  constexpr ShortOption kGroupShortOptions[] = {{'l', "--loose", false}, {'o', "--output", true}};
  GroupOptions options;
  GroupArguments read;
  ArgumentReader reader(args, 1, kGroupShortOptions);
  const auto take = [&](const std::string& name, const std::string& value) {
    return TakeGroupOption(name, value, read, options);
  };
  if (OptionProblem problem = ReadArguments(reader, "group", kGroupOptions, read.operands, take)) return *problem;
  // A --person that is still open when the line ends takes the operands up to the end; no further
  // option came to close it in TakeGroupOption.
  if (read.joining) read.named.back().end = read.operands.size();
  // Must follow the closing of the last range, and come before --for is resolved, which searches
  // these people.
  if (OptionProblem problem = GroupPeople(read, options.people)) return *problem;
  if (read.lacking) {
    options.lacking = true;
    if (OptionProblem problem = PutLackingFirst(*read.lacking, options.people)) return *problem;
  }
  if (options.people.empty()) return UsageError{"group needs at least one LIST"};
  return options;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
  // Makes the reads of args[0] below possible. Each parser counts on it too, as it starts at index
  // 1.
  if (args.empty()) return UsageError{"no command given"};
  // Help wins over whatever else is on the line, even a mistake, and also where the word stands as
  // an option's value, as in "--tag --help". After "--" it is plain text, so "find -- -h LIST"
  // looks for "-h".
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return ShowHelp{};
  }
  const std::string& command = args[0];
  if (command == "help") return ShowHelp{};
  // Unlike --help, this and "help" count only as the first argument; later on the line they are
  // left to the sub-command's parser.
  if (command == "--version") return ShowVersion{};
  if (command == "scan") return ParseScan(args);
  if (command == "compare") return ParseCompare(args);
  if (command == "find") return ParseFind(args);
  if (command == "doubles") return ParseDoubles(args);
  if (command == "group") return ParseGroup(args);
  if (command == "catalogue") return ParseCatalogue(args);
  if (command == "give") return ParseGive(args);
  return UsageError{"unknown command: " + command};
}

}  // namespace tunevault::cli
