// The command line of the windowed program, parsed.
//
//   tunevault [OWN-LIST [FRIEND-LIST]] [--own LIST]... [--friend LIST]...
//   tunevault --help | --version
//
// The lists open in the compare window, the first as the user's own list and
// the second as the friend's. Each --own and --friend adds one more list to
// that side, which then holds all its lists as one (OWN-LIST first); the
// value may also follow as --own=LIST. "--" ends the options, so a list may begin with
// '-'; a lone "-" is a file name. The arguments are bytes and stay bytes: a
// path that is not valid UTF-8 is passed on as it is.
//
// The program parses twice: once before the window system starts, where
// only --help and --version count (they are answered without a display),
// and once after QApplication has taken out Qt's own options (-platform,
// -style, ...), where anything else beginning with '-' is a usage error.
#pragma once

#include <string>
#include <vector>

namespace tunevault {

struct StartArguments {
  enum class Action { OpenWindows, ShowHelp, ShowVersion, UsageError };
  Action action = Action::OpenWindows;
  std::vector<std::string> lists;  // at most two: own, then friend's
  std::vector<std::string> moreOwn;      // --own
  std::vector<std::string> moreFriends;  // --friend
  std::string reason;              // what a usage error is about
};

// `args` without the program name.
StartArguments ParseStartArguments(const std::vector<std::string>& args);

// The lists of each side, the positional one first: what opens in the
// compare window.
std::vector<std::string> OwnLists(const StartArguments& start);
std::vector<std::string> FriendLists(const StartArguments& start);

// The synopsis shown with a usage error, and the full text of --help.
extern const char kStartUsage[];
extern const char kStartHelp[];

}  // namespace tunevault
