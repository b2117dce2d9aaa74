/*
 * Sorts the command line into a StartArguments in two passes: the first looks only for --help and
 * --version, the second splits the words into positional lists and the lists of --own and
 * --friend. A failure travels as a reason text, with the empty string meaning success, and Usage
 * turns it into a UsageError result. OwnLists and FriendLists work on the finished result, joining
 * a side's positional list with its option lists.
 */
#include "ui/app/startarguments.h"

#include <utility>

namespace tunevault {

const char kStartUsage[] =
    "Usage: tunevault [OWN-LIST [FRIEND-LIST]] [--own LIST]... [--friend LIST]...\n"
    "       tunevault --help | --version\n";

const char kStartHelp[] =
    "Usage: tunevault [OWN-LIST [FRIEND-LIST]] [--own LIST]... [--friend LIST]...\n"
    "       tunevault --help | --version\n"
    "\n"
    "Tunevault finds the MP3 files in a folder, lists them as artist, song name\n"
    "and size, saves the list as aligned text and compares it with a friend's.\n"
    "\n"
    "  OWN-LIST     a song list to open as your own list in the compare window\n"
    "  FRIEND-LIST  a song list to open beside it as your friend's list\n"
    "  --own LIST   one more list for your side, which holds all its lists as one\n"
    "               (repeatable: one list for each disk)\n"
    "  --friend LIST  one more list for your friend's side (repeatable)\n"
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

namespace {

StartArguments Usage(std::string reason) {
  // In the member order of StartArguments: action, lists, moreOwn, moreFriends, reason. Lists
  // gathered before the error are dropped.
  return {StartArguments::Action::UsageError, {}, {}, {}, std::move(reason)};
}

// Takes the option args[i], which must be --own or --friend, with its list
// given as "=LIST" or as the next argument (i then moves on to it). Gives
// the reason it cannot, or "".
std::string TakeListOption(const std::vector<std::string>& args, size_t& i, StartArguments& result) {
  const std::string& arg = args[i];
  const size_t equals = arg.find('=');
  // Without '=' the position is npos and substr gives the whole argument. The split is at the
  // first '=', so "--own=a=b" names the list "a=b".
  const std::string name = arg.substr(0, equals);
  if (name != "--own" && name != "--friend") return "unknown option '" + arg + "'";
  std::string value;
  if (equals != std::string::npos)
    value = arg.substr(equals + 1);
  else if (i + 1 < args.size())
    value = args[++i];
  // Catches "--own=", an empty next argument, and an option that ends the command line.
  if (value.empty()) return name + " needs a list";
  (name == "--own" ? result.moreOwn : result.moreFriends).push_back(value);
  return "";
}

}  // namespace

StartArguments ParseStartArguments(const std::vector<std::string>& args) {
  // --help and --version win over everything else before "--".
  for (const std::string& arg : args) {
    // Words after "--" are list names, so "-- --help" opens a list called "--help".
    if (arg == "--") break;
    if (arg == "--help") return {StartArguments::Action::ShowHelp, {}, {}, {}, {}};
    if (arg == "--version") return {StartArguments::Action::ShowVersion, {}, {}, {}, {}};
  }
  StartArguments result;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" is swallowed; a second one arrives with options off and is kept as a
    // list name.
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      // May move i on to the option's value, which the loop's own ++i then steps past.
      if (std::string reason = TakeListOption(args, i, result); !reason.empty()) return Usage(std::move(reason));
    } else {
      result.lists.push_back(arg);
    }
  }
  // Counts positional lists only; --own and --friend may be repeated freely.
  if (result.lists.size() > 2) return Usage("at most two lists: your own and your friend's");
  return result;
}

std::vector<std::string> OwnLists(const StartArguments& start) {
  std::vector<std::string> lists;
  if (!start.lists.empty()) lists.push_back(start.lists[0]);
  lists.insert(lists.end(), start.moreOwn.begin(), start.moreOwn.end());
  return lists;
}

std::vector<std::string> FriendLists(const StartArguments& start) {
  std::vector<std::string> lists;
  // A single positional list belongs to the own side, so the friend's side starts at the second.
  if (start.lists.size() > 1) lists.push_back(start.lists[1]);
  lists.insert(lists.end(), start.moreFriends.begin(), start.moreFriends.end());
  return lists;
}

}  // namespace tunevault
