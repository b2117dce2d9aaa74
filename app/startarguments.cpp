/*
 * Holds the command line's help texts and sorts its words into an action, the lists to open and an
 * error text. Nothing is printed or opened here; the caller acts on the result.
 */
#include "app/startarguments.h"

namespace tunevault {

// These two lines also open kStartHelp, so a change of syntax belongs in both.
const char kStartUsage[] =
    "Usage: tunevault [OWN-LIST [FRIEND-LIST]]\n"
    "       tunevault --help | --version\n";

const char kStartHelp[] =
    "Usage: tunevault [OWN-LIST [FRIEND-LIST]]\n"
    "       tunevault --help | --version\n"
    "\n"
    "Tunevault finds the MP3 files in a folder, lists them as artist, song name\n"
    "and size, saves the list as aligned text and compares it with a friend's.\n"
    "\n"
    "  OWN-LIST     a song list to open as your own list in the compare window\n"
    "  FRIEND-LIST  a song list to open beside it as your friend's list\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end the options, for a list whose name begins with '-'\n"
    "\n"
    "A list that cannot be opened is reported in a message box, as when it is\n"
    "chosen in the compare window. Qt's own options, such as -platform NAME or\n"
    "-style NAME, are accepted too. tunevault-cli does the same work without a\n"
    "window.\n"
    "\n"
    "Exit status: 0 once the windows are closed or the help or version shown,\n"
    "2 the command line was not understood.\n";

// The words must come without the program name, which would count as a list, and without Qt's own
// options, which would be refused as unknown.
StartArguments ParseStartArguments(const std::vector<std::string>& args) {
  StartArguments result;
  // --help and --version win over everything else before "--".
  for (const std::string& arg : args) {
    // Words after "--" are list names, so "-- --help" opens a list called "--help".
    if (arg == "--") break;
    if (arg == "--help") return {StartArguments::Action::ShowHelp, {}, {}};
    if (arg == "--version") return {StartArguments::Action::ShowVersion, {}, {}};
  }
  bool options = true;
  for (const std::string& arg : args) {
    // Only the first "--" is dropped; a second one is taken as a list name.
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // A lone "-" or an empty word is not an option and goes into the lists.
    if (options && arg.size() > 1 && arg[0] == '-') {
      return {StartArguments::Action::UsageError, {}, "unknown option '" + arg + "'"};
    }
    result.lists.push_back(arg);
  }
  // Counted after the loop, so "a b c -x" reports the unknown "-x", not the third list.
  if (result.lists.size() > 2) {
    return {StartArguments::Action::UsageError, {}, "at most two lists: your own and your friend's"};
  }
  return result;
}

}  // namespace tunevault
