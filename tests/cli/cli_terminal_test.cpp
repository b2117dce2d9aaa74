// tunevault-cli with its standard output on a terminal (a pseudo-terminal
// here): names that hold escape sequences or other control bytes are shown
// with those bytes written out, as messages show them, so a file name
// cannot drive the terminal; the same run into a file or a pipe gets the
// bytes exactly.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cli/clirunner.h"
#include "tests/scan/fixturetree.h"

namespace {

// Runs the program with standard output on a raw pseudo-terminal (so the
// terminal adds no CR of its own) and returns what it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& args) {
  struct termios raw{};
  cfmakeraw(&raw);
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
  const CliArgv argv(args);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(slave, 1);
    ::dup2(null, 2);
    ::close(master);
    ::execv(argv.Path(), argv.Data());
    ::_exit(127);
  }
  ::close(slave);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the program has closed the terminal
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the program failed: " + out);
  return out;
}

// Every control character but the output's own line ends (and tsv's
// tabs) written out: "\x1b", "\x07", "\t"; also the C1 controls, as bytes
// (0x80 to 0x9f where they are no part of a UTF-8 character) and as
// characters (U+0080 to U+009F, "\xc2\x9b").
std::string Shown(std::string text, bool tabSeparated) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto hex = [](std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : '\0');
    const bool lineEnd = c == '\n' || (c == '\r' && next == '\n');
    if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      hex(out, c);
      hex(out, next);
      ++i;
    } else if (c >= 0x80) {
      // The test's names hold no other bytes above 0x7f than these.
      if (c <= 0x9f) hex(out, c);
      else out += text[i];
    } else if (c >= 0x20 && c != 0x7f) {
      out += text[i];
    } else if (lineEnd || (c == '\t' && tabSeparated)) {
      out += text[i];
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      hex(out, c);
    }
  }
  return out;
}

TEST(CliTerminalTest, NamesOnATerminalShowTheirControlBytes) {
  FixtureTree tree;
  const std::string evil = "Evil\x1b]0;owned\x07 - Clear\x1b[2J\x1b[H";
  tree.File("m/" + evil + ".mp3", 1048576);
  tree.File("m/Tab\there - Bell\x07.mp3", 5);
  tree.File("m/Abba - SOS.mp3", 3620864);
  // C1 controls: a window title set through 8-bit OSC in a C locale, and
  // CSI as a UTF-8 character.
  tree.File("m/A\x9d" "2;PWNED\x9c - Song.mp3", 5);
  tree.File("m/B\xc2\x9b" "2J - Song.mp3", 5);
  for (const char* format : {"list", "tsv", "csv", "json", "m3u"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> args{"scan", "--format", format, tree.Path("m")};
    const CliResult piped = RunCli(args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    if (std::string(format) != "json") {
      EXPECT_NE(piped.out.find("\x1b]0;owned\x07"), std::string::npos) << "a file gets the bytes as they are";
    }
    const std::string shown = RunOnTerminal(args);
    EXPECT_EQ(shown, Shown(piped.out, std::string(format) == "tsv"));
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.find('\x07'), std::string::npos);
    EXPECT_EQ(shown.find('\x9d'), std::string::npos);
    EXPECT_EQ(shown.find('\x9b'), std::string::npos);
    if (std::string(format) != "json") {
      EXPECT_NE(shown.find("Evil\\x1b]0;owned\\x07"), std::string::npos) << shown;
    }
  }
  // compare writes a side to the terminal the same way.
  ASSERT_EQ(RunCli({"scan", "-o", tree.Path("own.txt"), tree.Path("m")}).status, 0);
  tree.File("f/Zappa - Peaches.mp3", 5);
  ASSERT_EQ(RunCli({"scan", "-o", tree.Path("friend.txt"), tree.Path("f")}).status, 0);
  for (const char* format : {"list", "tsv"}) {
    const std::vector<std::string> args{"compare", tree.Path("own.txt"), tree.Path("friend.txt"), "--format", format,
                                        "--own-output", "-"};
    const CliResult piped = RunCli(args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(RunOnTerminal(args), Shown(piped.out, std::string(format) == "tsv"));
  }
}

// find, doubles and the loose pairs are tsv too: their tabs stay tabs on a
// terminal, while a tab inside a name is still written out.
TEST(CliTerminalTest, TsvOfFindDoublesAndPairsKeepsItsTabs) {
  FixtureTree tree;
  tree.File("m/Tab\there - Bell\x07.mp3", 5);
  tree.File("m/Abba - SOS.mp3", 5);
  tree.File("f/ABBA - S.O.S.mp3", 5);
  tree.File("f/Abba - SOS.mp3", 5);
  ASSERT_EQ(RunCli({"scan", "-o", tree.Path("own.txt"), tree.Path("m")}).status, 0);
  ASSERT_EQ(RunCli({"scan", "-o", tree.Path("friend.txt"), tree.Path("f")}).status, 0);
  struct Command {
    std::vector<std::string> args;
    bool tabSeparated;
  };
  const std::vector<Command> commands = {
      {{"find", "e", tree.Path("own.txt")}, true},
      {{"doubles", tree.Path("own.txt"), tree.Path("friend.txt")}, true},
      {{"doubles", "--format", "csv", tree.Path("own.txt"), tree.Path("friend.txt")}, false},
      // The pairs are tsv whatever the sides' format.
      {{"compare", "--loose", tree.Path("own.txt"), tree.Path("friend.txt"), "--format", "csv", "--pairs", "-"}, true},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.args[0] + " " + command.args[1]);
    const CliResult piped = RunCli(command.args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    if (command.tabSeparated) {
      ASSERT_NE(piped.out.find('\t'), std::string::npos);
    }
    EXPECT_EQ(RunOnTerminal(command.args), Shown(piped.out, command.tabSeparated));
  }
}

}  // namespace
