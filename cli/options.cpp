#include "cli/options.h"

#include <cstddef>
#include <string_view>

#include "listfile/utf8chars.h"

namespace tunevault::cli {

const char kUsage[] =
    "Usage: tunevault-cli scan [--subdirs] [--sort artist|songname|size] [--inverted]\n"
    "                          [--tag TEXT] [--tags] [--output FILE] FOLDER...\n"
    "       tunevault-cli compare OWN FRIEND [--loose] [--own-output FILE] [--friend-output FILE]\n"
    "       tunevault-cli --help | --version\n";

const char kHelp[] =
    "Usage: tunevault-cli scan [--subdirs] [--sort artist|songname|size] [--inverted]\n"
    "                          [--tag TEXT] [--tags] [--output FILE] FOLDER...\n"
    "       tunevault-cli compare OWN FRIEND [--loose] [--own-output FILE] [--friend-output FILE]\n"
    "       tunevault-cli --help | --version\n"
    "\n"
    "Tunevault's searches, song lists and compare without a window. The lists it\n"
    "writes are byte for byte the lists the window writes for the same work.\n"
    "\n"
    "scan: searches each FOLDER in turn for .mp3 files, as \"Search\" does, adding to\n"
    "one song list, and writes the list as \"Save List\" does.\n"
    "  --subdirs          also search every folder below each FOLDER (\"Sub-dirs\")\n"
    "  --sort KEY         order by artist (the default), songname or size\n"
    "  --inverted         order the other way round (\"Inverted order\")\n"
    "  --tag TEXT         add TEXT (at most 10 characters) to every line, as the\n"
    "                     Extra options window does\n"
    "  --tags             take the artist and song name from each file's tags\n"
    "                     (ID3v2, APE, ID3v1) where they hold both, as \"Names\n"
    "                     from tags\" in Extra options does; other files keep the\n"
    "                     names cut from their file names\n"
    "  --output FILE      write the list to FILE, which is replaced only once the\n"
    "                     whole list is written; without it the list goes to\n"
    "                     standard output\n"
    "  The number of files and their total size go to standard error.\n"
    "\n"
    "compare: opens the song lists OWN and FRIEND, takes away from both every song\n"
    "they share, as \"Compare lists\" does, and writes what is left on each side.\n"
    "  -l, --loose           then also pair songs spelled differently (case,\n"
    "                        accents, punctuation, spacing, a leading \"The\",\n"
    "                        \"&\" for \"and\"), as \"Loose match\" does\n"
    "  --own-output FILE     write what is left of OWN to FILE\n"
    "  --friend-output FILE  write what is left of FRIEND to FILE\n"
    "  A side without an output file is not written. The number of songs left on\n"
    "  each side and of pairs found goes to standard error.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written (nothing is\n"
    "written then), 2 the command line was not understood.\n";

namespace {

// Walks the arguments after the sub-command, splitting options from operands.
class ArgumentReader {
 public:
  ArgumentReader(const std::vector<std::string>& args, size_t first) : args_(args), next_(first) {}

  // Reads the next argument. Returns false at the end. An option comes back
  // with `name` set ("--output") and, for "--output=x", `inlineValue`.
  bool Next(std::string& name, std::optional<std::string>& inlineValue, std::string& operand) {
    name.clear();
    inlineValue.reset();
    operand.clear();
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      if (!optionsEnded_ && arg == "--") {
        optionsEnded_ = true;
        continue;
      }
      if (!optionsEnded_ && arg.size() > 1 && arg[0] == '-') {
        const size_t equals = arg.find('=');
        name = arg.substr(0, equals);
        if (equals != std::string::npos) inlineValue = arg.substr(equals + 1);
      } else {
        operand = arg;
      }
      return true;
    }
    return false;
  }

  // The value of an option that takes one: its "=value", else the next argument.
  std::optional<std::string> Value(const std::optional<std::string>& inlineValue) {
    if (inlineValue) return inlineValue;
    if (next_ < args_.size()) return args_[next_++];
    return std::nullopt;
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_;
  bool optionsEnded_ = false;
};

Command ParseScan(const std::vector<std::string>& args) {
  ScanOptions options;
  ArgumentReader reader(args, 1);
  std::string name, operand;
  std::optional<std::string> inlineValue;
  while (reader.Next(name, inlineValue, operand)) {
    if (name.empty()) {
      options.folders.push_back(operand);
      continue;
    }
    const bool takesValue = name == "--sort" || name == "--tag" || name == "--output";
    if (!takesValue && name != "--subdirs" && name != "--inverted" && name != "--tags")
      return UsageError{"unknown option for scan: " + name};
    if (!takesValue) {
      if (inlineValue) return UsageError{name + " takes no value"};
      (name == "--subdirs" ? options.subdirs : name == "--tags" ? options.namesFromTags : options.inverted) = true;
      continue;
    }
    std::optional<std::string> value = reader.Value(inlineValue);
    if (!value) return UsageError{name + " needs a value"};
    if (name == "--sort") {
      if (*value == "artist")
        options.sortColumn = 0;
      else if (*value == "songname")
        options.sortColumn = 1;
      else if (*value == "size")
        options.sortColumn = 2;
      else
        return UsageError{"--sort takes artist, songname or size, not '" + *value + "'"};
    } else if (name == "--tag") {
      if (CharCount(*value) > kMaxTagCharacters)
        return UsageError{"--tag takes at most " + std::to_string(kMaxTagCharacters) + " characters"};
      options.tag = *value;
    } else {
      if (value->empty()) return UsageError{"--output needs a file name"};
      options.output = *value;
    }
  }
  if (options.folders.empty()) return UsageError{"scan needs at least one FOLDER"};
  return options;
}

Command ParseCompare(const std::vector<std::string>& args) {
  CompareOptions options;
  std::vector<std::string> lists;
  ArgumentReader reader(args, 1);
  std::string name, operand;
  std::optional<std::string> inlineValue;
  while (reader.Next(name, inlineValue, operand)) {
    if (name.empty()) {
      lists.push_back(operand);
      continue;
    }
    if (name == "--loose" || name == "-l") {
      if (inlineValue) return UsageError{name + " takes no value"};
      options.loose = true;
      continue;
    }
    if (name != "--own-output" && name != "--friend-output") return UsageError{"unknown option for compare: " + name};
    std::optional<std::string> value = reader.Value(inlineValue);
    if (!value || value->empty()) return UsageError{name + " needs a file name"};
    (name == "--own-output" ? options.ownOutput : options.friendOutput) = *value;
  }
  if (lists.size() != 2) return UsageError{"compare needs two lists, OWN and FRIEND"};
  options.own = lists[0];
  options.friends = lists[1];
  return options;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError{"no command given"};
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return ShowHelp{};
  }
  const std::string& command = args[0];
  if (command == "help") return ShowHelp{};
  if (command == "--version") return ShowVersion{};
  if (command == "scan") return ParseScan(args);
  if (command == "compare") return ParseCompare(args);
  return UsageError{"unknown command: " + command};
}

}  // namespace tunevault::cli
