// The windowed program's command line: the lists to open, --help and
// --version, and what it refuses.
#include "ui/app/startarguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using tunevault::ParseStartArguments;
using Action = tunevault::StartArguments::Action;
using Args = std::vector<std::string>;

// The name becomes part of the test's name, so gtest needs it unique and made of letters and
// digits. For help, version and refused command lines, lists stays empty even when a list was
// named, as in HelpWithLists.
struct Case {
  const char* name;
  Args args;
  Action action;
  Args lists;
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class StartArgumentsTest : public ::testing::TestWithParam<Case> {};

// Runs once for each row of the suite below, which makes every row a test that can fail or be
// filtered by its name.
TEST_P(StartArgumentsTest, Parses) {
  const Case& c = GetParam();
  const tunevault::StartArguments parsed = ParseStartArguments(c.args);
  EXPECT_EQ(parsed.action, c.action);
  EXPECT_EQ(parsed.lists, c.lists);
  // A reason is present exactly when the command line is refused: both sides are false for
  // UsageError and true for every other action.
  EXPECT_EQ(parsed.reason.empty(), c.action != Action::UsageError) << parsed.reason;
}

// The order of arguments matters in several rows: after "--" even "--help" is a list, and of
// --help and --version the first one wins. BytesKept holds the single byte 0xF6, which is not
// valid UTF-8 there, so a parser that converted the text would fail it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartArgumentsTest,
    ::testing::Values(
        Case{"Nothing", {}, Action::OpenWindows, {}},
        Case{"OwnList", {"my songs.txt"}, Action::OpenWindows, {"my songs.txt"}},
        Case{"BothLists", {"own.txt", "friend.txt"}, Action::OpenWindows, {"own.txt", "friend.txt"}},
        Case{"BytesKept", {"Bj\xf6rk.txt"}, Action::OpenWindows, {"Bj\xf6rk.txt"}},
        Case{"LoneDashIsAName", {"-"}, Action::OpenWindows, {"-"}},
        Case{"DashDashEndsOptions", {"--", "--help", "-x.txt"}, Action::OpenWindows, {"--help", "-x.txt"}},
        Case{"DashDashAfterAList", {"own.txt", "--", "-f.txt"}, Action::OpenWindows, {"own.txt", "-f.txt"}},
        Case{"Help", {"--help"}, Action::ShowHelp, {}},
        Case{"HelpWithLists", {"own.txt", "--help"}, Action::ShowHelp, {}},
        Case{"HelpAmongUnknownOptions", {"-platform", "offscreen", "--help"}, Action::ShowHelp, {}},
        Case{"Version", {"--version"}, Action::ShowVersion, {}},
        Case{"FirstOfHelpAndVersion", {"--version", "--help"}, Action::ShowVersion, {}},
        Case{"UnknownOption", {"--subdirs"}, Action::UsageError, {}},
        Case{"UnknownShortOption", {"-h"}, Action::UsageError, {}},
        Case{"HelpWithAValue", {"--help=all"}, Action::UsageError, {}},
        Case{"ThreeLists", {"a.txt", "b.txt", "c.txt"}, Action::UsageError, {}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// --own and --friend add lists to a side, after the side's positional list.
TEST(StartArgumentsSides, OwnAndFriendAddListsToTheirSides) {
  struct SideCase {
    const char* name;
    Args args;
    Args own, friends;
  };
  // In "beside the two lists", a.txt and b.txt are the first and second positional lists although
  // --friend f2.txt stands between them, so an option's value must not count as positional. Each
  // side then has its positional list first: a.txt, a2.txt and b.txt, f2.txt.
  const SideCase cases[] = {
      {"none", {"a.txt", "b.txt"}, {"a.txt"}, {"b.txt"}},
      {"own repeated", {"--own", "d1.txt", "--own=d2.txt"}, {"d1.txt", "d2.txt"}, {}},
      {"beside the two lists", {"a.txt", "--friend", "f2.txt", "b.txt", "--own", "a2.txt"}, {"a.txt", "a2.txt"},
       {"b.txt", "f2.txt"}},
      {"a value that begins with a dash", {"--friend", "-f.txt"}, {}, {"-f.txt"}},
      {"after -- a name", {"--", "--own"}, {"--own"}, {}},
  };
  for (const SideCase& c : cases) {
    const tunevault::StartArguments parsed = ParseStartArguments(c.args);
    EXPECT_EQ(parsed.action, Action::OpenWindows) << c.name << ": " << parsed.reason;
    EXPECT_EQ(tunevault::OwnLists(parsed), c.own) << c.name;
    EXPECT_EQ(tunevault::FriendLists(parsed), c.friends) << c.name;
  }
  // An option with no value is refused, whether it ends the line or has nothing after its equals
  // sign.
  for (const Args& wrong : {Args{"--own"}, Args{"--friend="}, Args{"a.txt", "--own"}}) {
    const tunevault::StartArguments parsed = ParseStartArguments(wrong);
    EXPECT_EQ(parsed.action, Action::UsageError) << wrong.back();
    EXPECT_NE(parsed.reason.find("needs a list"), std::string::npos) << parsed.reason;
  }
}

TEST(StartArgumentsText, HelpNamesEveryForm) {
  const std::string help = tunevault::kStartHelp;
  for (const char* part : {"OWN-LIST", "FRIEND-LIST", "--own", "--friend", "--help", "--version", "--"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  // With start position 0, rfind can match only at the beginning, so a result of 0 means the help
  // starts with the usage text.
  EXPECT_EQ(help.rfind(tunevault::kStartUsage, 0), 0u) << "the help begins with the usage";
}

TEST(StartArgumentsText, UsageErrorsSayWhy) {
  // The reason must quote the unknown option itself, and for a third list mention the limit of
  // two.
  EXPECT_NE(ParseStartArguments({"--bogus"}).reason.find("--bogus"), std::string::npos);
  EXPECT_NE(ParseStartArguments({"a", "b", "c"}).reason.find("two"), std::string::npos);
}

}  // namespace
