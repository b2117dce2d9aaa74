// tunevault-cli run as a user runs it: on fixture trees and lists, checking
// the bytes it writes, what it says on standard error and its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/clirunner.h"
#include "tests/scan/fixturetree.h"
#include "tests/scan/openfilelimit.h"

extern "C" char** environ;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The footer of every list, its width line carrying `width`.
std::string Footer(int width) {
  const std::string host = TUNEVAULT_UPDATE_HOST;
  const size_t left = (27 - host.size()) / 2, right = 27 - host.size() - left;
  return "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n**" + std::string(left, ' ') +
         host + std::string(right, ' ') + "**\r\n** Do not remove this info ! **\r\n**" + std::to_string(width) +
         "\r\n";
}

// What Save List writes for these entries: the artist padded to the longest
// artist + 10, the song to the longest song + 2, then the tag.
std::string SaveListForm(const Entries& entries, const std::string& tag = "") {
  size_t w = 0, s = 0;
  for (const auto& [artist, song] : entries) {
    w = std::max(w, artist.size());
    s = std::max(s, song.size());
  }
  std::string text;
  for (const auto& [artist, song] : entries)
    text += artist + std::string(w - artist.size() + 10, ' ') + song + std::string(s - song.size() + 2, ' ') + tag +
            "\r\n";
  return text + Footer(static_cast<int>(w));
}

// What the compare window's Save writes with width v (no entry is longer).
std::string CompareForm(const Entries& entries, int v) {
  std::string text;
  for (const auto& [artist, song] : entries)
    text += artist + std::string(static_cast<size_t>(v) - artist.size() + 10, ' ') + song + "\r\n";
  return text + Footer(v - 1);
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.File("music/Abba - SOS.mp3", 3620864);
    tree_.File("music/notes.txt", 100);
    tree_.File("music/rock/Beatles - Help.MP3", 131072);
    tree_.File("music/rock/70s/Queen - Bohemian Rhapsody.mp3", 5000000);
    tree_.File("music/Vol. 2/Doors - Riders.mp3", 1048576);
    tree_.File("music/.hidden/Hidden - Song.mp3", 10);
    tree_.File("other/Zappa - Peaches.mp3", 5243);
    tree_.File("other/Intro.mp3", 20000);
  }
  std::string Path(const std::string& relative) const { return tree_.Path(relative); }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Path(relative)); }

  FixtureTree tree_;
};

// Starts tunevault-cli with standard output into `out` and standard error
// into the file `errPath`, and does not wait for it.
pid_t StartCli(const std::vector<std::string>& args, int out, const std::string& errPath) {
  const CliArgv argv(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv.Path(), &actions, nullptr, argv.Data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// How a child ended: its exit status, or 128 + the signal that ended it.
int WaitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const Entries kMusicByArtist = {
    {"Abba ", " SOS"}, {"Beatles ", " Help"}, {"Doors ", " Riders"}, {"Queen ", " Bohemian Rhapsody"}};

TEST_F(CliTest, ScanWritesTheSaveListFormToStandardOutputOrAFile) {
  const CliResult toStdout = RunCli({"scan", "--subdirs", Path("music")});
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, SaveListForm(kMusicByArtist));
  EXPECT_EQ(toStdout.err, "4 files, 9.35 Mb\n");  // no progress line: stderr is no terminal

  const CliResult toFile = RunCli({"scan", "--output", Path("list.txt"), "--subdirs", Path("music")});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadWholeFile(Path("list.txt")), toStdout.out);
  EXPECT_EQ(toFile.err, "4 files, 9.35 Mb\n");
}

TEST_F(CliTest, ScanOptionsActAsTheWindowsControls) {
  struct Case {
    std::vector<std::string> args;
    Entries entries;
    std::string tag;
    std::string summary;
  };
  const Case cases[] = {
      // Without --subdirs only the folder itself is searched.
      {{"scan", Path("music")}, {{"Abba ", " SOS"}}, "", "1 files, 3.45 Mb\n"},
      // Two folders are two searches onto one table; the size key orders by
      // value, inverted here; a name without " - " is all artist.
      {{"scan", "--subdirs", "--sort", "size", "--inverted", Path("music"), Path("other")},
       {{"Queen ", " Bohemian Rhapsody"},
        {"Abba ", " SOS"},
        {"Doors ", " Riders"},
        {"Beatles ", " Help"},
        {"Intro.mp3", ""},
        {"Zappa ", " Peaches"}},
       "",
       "6 files, 9.37 Mb\n"},
      {{"scan", "--sort=songname", "--subdirs", Path("music")},
       {{"Queen ", " Bohemian Rhapsody"}, {"Beatles ", " Help"}, {"Doors ", " Riders"}, {"Abba ", " SOS"}},
       "",
       "4 files, 9.35 Mb\n"},
      {{"scan", "--subdirs", "--tag", "Cd 1", Path("music")}, kMusicByArtist, "Cd 1", "4 files, 9.35 Mb\n"},
      // An empty tag is no tag, as Ok with an empty box.
      {{"scan", "--subdirs", "--tag=", Path("music")}, kMusicByArtist, "", "4 files, 9.35 Mb\n"},
      // A folder without songs gives the footer alone.
      {{"scan", "--subdirs", Path("music/Vol. 2/nothing")}, {}, "", "0 files, 0.00 Mb\n"},
  };
  tree_.Folder("music/Vol. 2/nothing");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult result = RunCli(c.args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, SaveListForm(c.entries, c.tag));
    EXPECT_EQ(result.err, c.summary);
  }
}

TEST_F(CliTest, BadUsageShowsTheUsageAndExits2WritingNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"scan"},
      {"scan", "--output", Path("out.txt")},
      {"scan", "--sort", "name", "--output", Path("out.txt"), Path("music")},
      {"scan", "--tag", "12345678901", "--output", Path("out.txt"), Path("music")},
      {"scan", "--tag", "caf\xC3\xA9 caf\xC3\xA9 c\xC3\xA9", "--output", Path("out.txt"), Path("music")},
      {"scan", "--bogus", "--output", Path("out.txt"), Path("music")},
      {"scan", "--subdirs=yes", "--output", Path("out.txt"), Path("music")},
      {"scan", "--output", Path("out.txt"), Path("music"), "--tag"},
      {"compare", Path("a.txt")},
      {"compare", Path("a.txt"), Path("b.txt"), Path("c.txt")},
      {"compare", Path("a.txt"), Path("b.txt"), "--own-output"},
      {"compare", Path("a.txt"), Path("b.txt"), "--subdirs"},
      {"compare", Path("a.txt"), Path("b.txt"), "--loose=yes"},
      {"scan", "--tags=on", "--output", Path("out.txt"), Path("music")},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_TRUE(EndedWithUsage(RunCli(args)));
    EXPECT_FALSE(Exists("out.txt"));
  }
  // Ten characters are allowed, counted as characters, not bytes.
  const CliResult ten = RunCli({"scan", "--tag", "caf\xC3\xA9 caf\xC3\xA9", Path("music")});
  EXPECT_EQ(ten.status, 0) << ten.err;
}

TEST_F(CliTest, HelpAndVersion) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"scan", "--help"}, {"compare", "-h"}}) {
    const CliResult help = RunCli(args);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tunevault-cli scan"), std::string::npos);
    EXPECT_NE(help.out.find("--own-output"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  const CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tunevault-cli (Tunevault) 2.05\n");
}

TEST_F(CliTest, ScanErrorsExit1AndWriteNothing) {
  // A folder that is not there, or is a file: nothing is searched or written.
  for (const std::string& folder : {Path("missing"), Path("music/notes.txt")}) {
    const CliResult result = RunCli({"scan", "--output", Path("out.txt"), Path("music"), folder});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(folder), std::string::npos) << result.err;
    EXPECT_FALSE(Exists("out.txt"));
  }
  // A list that cannot be written: the writer's message, and an existing
  // list of that name is left as it was.
  const CliResult noFolder = RunCli({"scan", "--output", Path("no/such/folder/out.txt"), Path("music")});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.err.find("tunevault-cli: "), std::string::npos);
  EXPECT_EQ(noFolder.out, "");
  if (::geteuid() != 0) {
    tree_.Folder("locked");
    WriteWholeFile(Path("locked/out.txt"), "old list");
    tree_.Mode("locked", 0555);
    const CliResult locked = RunCli({"scan", "--output", Path("locked/out.txt"), Path("music")});
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(ReadWholeFile(Path("locked/out.txt")), "old list");
    tree_.Mode("locked", 0755);
  }
}

// Under a limit of a handful of open files (prlimit --nofile=N) the scan
// lists the whole tree with what it can open, or, when it cannot go on,
// fails with the system's message and leaves the old list as it was; it
// never writes a list short of folders or names.
TEST_F(CliTest, ScanUnderALowLimitOnOpenFilesListsAllOrFails) {
  if (kSanitizersNeedDescriptors) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  for (int b = 0; b < 20; ++b) tree_.File("music/many/b" + std::to_string(b) + "/c/Band - Song " + std::to_string(b) + ".mp3", b);
  const CliResult whole = RunCli({"scan", "-s", Path("music")});
  ASSERT_EQ(whole.status, 0) << whole.err;
  // Three descriptors are the standard streams; the fourth is left for the
  // walk, a fifth for the file whose tags are read.
  for (const auto& [limit, tags] : {std::pair{rlim_t{4}, false}, std::pair{rlim_t{5}, false},
                                    std::pair{rlim_t{5}, true}, std::pair{rlim_t{8}, true}}) {
    SCOPED_TRACE(std::to_string(limit) + (tags ? " with tags" : ""));
    std::vector<std::string> args{"scan", "-s", "-o", Path("all.txt"), Path("music")};
    if (tags) args.insert(args.begin() + 1, "--tags");
    const CliResult low = RunCli(args, ".", false, limit);
    EXPECT_EQ(low.status, 0) << low.err;
    EXPECT_EQ(low.err, whole.err);
    EXPECT_EQ(ReadWholeFile(Path("all.txt")), whole.out);
  }
  WriteWholeFile(Path("old.txt"), "old list");
  // No room for a file whose tags are to be read beside its folder.
  const CliResult low = RunCli({"scan", "-s", "--tags", "-o", Path("old.txt"), Path("music")}, ".", false, 4);
  EXPECT_EQ(low.status, 1);
  EXPECT_NE(low.err.find("Too many open files; the search could not go on and nothing was written"),
            std::string::npos)
      << low.err;
  EXPECT_EQ(low.err.find("files,"), std::string::npos) << low.err;
  EXPECT_EQ(ReadWholeFile(Path("old.txt")), "old list");
  // To standard output too, nothing is written.
  const CliResult toOut = RunCli({"scan", "-s", "--tags", Path("music")}, ".", false, 4);
  EXPECT_EQ(toOut.status, 1);
  EXPECT_EQ(toOut.out, "");
}

// Folders that cannot be read are named on standard error, the first twenty
// each on a line of its own; the list holds everything else, the exit status
// is 0 and the summary says how many were skipped.
TEST_F(CliTest, ScanNamesTheFoldersItCannotReadAndListsTheRest) {
  tree_.Mode("", 0777);  // read and written by another user when the test runs as root
  tree_.File("music/locked/Lost - Song.mp3", 1);
  tree_.Folder("music/locked/below");
  tree_.Folder("music/rock/bad\nname\x1b[2J");
  tree_.Mode("music/locked", 0000);
  tree_.Mode("music/rock/bad\nname\x1b[2J", 0000);

  const CliResult two = RunCli({"scan", "--subdirs", Path("music")}, ".", true);
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out, SaveListForm(kMusicByArtist));
  const std::set<std::string> lines = {
      "tunevault-cli: cannot read " + Path("music/locked") + ": Permission denied",
      "tunevault-cli: cannot read " + Path("music/rock/bad\\nname\\x1b[2J") + ": Permission denied"};
  std::set<std::string> said;
  std::istringstream err(two.err);
  for (std::string line; std::getline(err, line);) said.insert(line);
  EXPECT_EQ(said.size(), 3u) << two.err;
  for (const std::string& line : lines) EXPECT_EQ(said.count(line), 1u) << two.err;
  EXPECT_TRUE(two.err.ends_with("\n4 files, 9.35 Mb, 2 folders skipped\n")) << two.err;

  // Past twenty, a count stands for the rest; the file gets the same list.
  for (int i = 0; i < 24; ++i) {
    tree_.Folder("music/closed " + std::to_string(i));
    tree_.Mode("music/closed " + std::to_string(i), 0000);
  }
  const CliResult many = RunCli({"scan", "--subdirs", "--output", Path("list.txt"), Path("music")}, ".", true);
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(ReadWholeFile(Path("list.txt")), SaveListForm(kMusicByArtist));
  std::vector<std::string> manyLines;
  std::istringstream manyErr(many.err);
  for (std::string line; std::getline(manyErr, line);) manyLines.push_back(line);
  ASSERT_EQ(manyLines.size(), 22u) << many.err;
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_TRUE(manyLines[i].starts_with("tunevault-cli: cannot read " + Path("music/"))) << manyLines[i];
    EXPECT_TRUE(manyLines[i].ends_with(": Permission denied")) << manyLines[i];
  }
  EXPECT_EQ(manyLines[20], "tunevault-cli: 6 more folders could not be read");
  EXPECT_EQ(manyLines[21], "4 files, 9.35 Mb, 26 folders skipped");
}

// Entries named like songs that are no files (a FIFO, a device node, a
// socket, links that lead to none) are passed over, and standard error
// says how many, with sub-folders or without, names from tags or not.
TEST_F(CliTest, ScanCountsWhatIsNamedLikeASongButIsNoFile) {
  tree_.Folder("odd/deeper");
  tree_.File("odd/Real - Song.mp3", 1048576);
  tree_.Fifo("odd/Fifo - Song.mp3");
  tree_.Link("Loop - Song.mp3", "odd/Loop - Song.mp3");  // a link to itself
  tree_.Link("nowhere/x.mp3", "odd/Dangling - Song.mp3");
  tree_.Link(Path("odd/deeper"), "odd/Folder - Song.mp3");
  tree_.Fifo("odd/deeper/Other - Fifo.mp3");
  tree_.Fifo("odd/No song.txt");  // not named like a song: not counted
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("odd/Socket - Song.mp3");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A device node like /dev/null's, where nodes may be made.
  const bool device = ::mknod(Path("odd/Device - Song.mp3").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const int here = 5 + device;  // what the folder itself holds
  const struct {
    std::vector<std::string> args;
    int count;
  } cases[] = {
      {{"scan", Path("odd")}, here},
      {{"scan", "--subdirs", Path("odd")}, here + 1},
      {{"scan", "--subdirs", "--tags", "--audio", Path("odd")}, here + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult result = RunCli(c.args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, SaveListForm({{"Real ", " Song"}}));
    EXPECT_EQ(result.err, "tunevault-cli: " + std::to_string(c.count) +
                              " entries named like songs were passed over: they are no files (FIFOs, devices, "
                              "sockets or links that lead to no file)\n1 files, 1.00 Mb\n");
  }
  ::close(socketFd);
}

// Interrupted at any moment, a scan leaves its output file as it was or,
// when it got far enough first, holding the whole new list; never part of it.
TEST_F(CliTest, ScanInterruptedLeavesTheOutputAsItWas) {
  for (int a = 0; a < 100; ++a)
    for (int s = 0; s < 100; ++s)
      tree_.File("big/a" + std::to_string(a) + "/Artist " + std::to_string(s) + " - Song.mp3", s);
  const std::string list = Path("list.txt");
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", list, Path("big")}).status, 0);
  const std::string whole = ReadWholeFile(list);
  for (int delayMs : {0, 1, 2, 5, 10, 20, 40, 80}) {
    SCOPED_TRACE(delayMs);
    WriteWholeFile(list, "old list");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(TUNEVAULT_CLI_PATH, TUNEVAULT_CLI_PATH, "scan", "--subdirs", "--output", list.c_str(),
              Path("big").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::usleep(static_cast<useconds_t>(delayMs) * 1000);
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Stopped after the new list took the old one's place, it is whole.
    const std::string now = ReadWholeFile(list);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(now == whole) << now.size() << " bytes";
    } else {
      EXPECT_EQ(WTERMSIG(status), SIGINT);
      EXPECT_TRUE(now == "old list" || now == whole) << now.size() << " bytes";
    }
  }
}

TEST_F(CliTest, CompareWritesWhatEachSideLacks) {
  // The own list as the scan writes it; the friend's saved with another
  // width and a tag of its own.
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  WriteWholeFile(Path("friend.txt"),
            SaveListForm({{"Beatles ", " Help"}, {"Doors ", " Riders"}, {"Zappa  Frank ", " Peaches"}}, "Disk 2"));

  const CliResult result = RunCli({"compare", Path("own.txt"), Path("friend.txt"), "--own-output", Path("own-left.txt"),
                                   "--friend-output=" + Path("friend-left.txt")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "own: 2 left, friend: 1 left, 2 paired (0 loosely)\n");
  EXPECT_EQ(ReadWholeFile(Path("own-left.txt")), CompareForm({{"Abba ", "SOS"}, {"Queen ", "Bohemian Rhapsody"}}, 8));
  EXPECT_EQ(ReadWholeFile(Path("friend-left.txt")), CompareForm({{"Zappa  Frank ", "Peaches"}}, 13));

  // What is left compares again with nothing in common, and comes back with
  // the same texts, padded to the width its file's width line gave. A side
  // without an output file is not written.
  const CliResult again = RunCli({"compare", Path("own-left.txt"), Path("friend-left.txt"), "--own-output",
                                  Path("own-again.txt")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "own: 2 left, friend: 1 left, 0 paired (0 loosely)\n");
  EXPECT_EQ(ReadWholeFile(Path("own-again.txt")), CompareForm({{"Abba ", "SOS"}, {"Queen ", "Bohemian Rhapsody"}}, 7));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree_.root())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"music", "other", "own.txt", "friend.txt", "own-left.txt", "friend-left.txt",
                                          "own-again.txt"}));
}

TEST_F(CliTest, CompareErrorsExit1AndWriteNothing) {
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  WriteWholeFile(Path("bad-width.txt"), SaveListForm({{"A ", " B"}}) + "**x\r\n");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  struct Case {
    std::string own, friends, friendOutput, message;
  };
  const Case cases[] = {
      {Path("missing.txt"), Path("own.txt"), Path("friend-left.txt"), "File not found"},
      {Path("own.txt"), Path("bad-width.txt"), Path("friend-left.txt"), "'x' is not a valid integer value"},
      {Path("music"), Path("own.txt"), Path("friend-left.txt"), Path("music") + ": Is a folder"},
      {Path("own.txt"), Path("pipe"), Path("friend-left.txt"), Path("pipe") + ": Not a regular file"},
      // The own side could be written, the friend's not: neither is.
      {Path("own.txt"), Path("own.txt"), Path("no/such/folder/friend-left.txt"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friendOutput);
    const CliResult result =
        RunCli({"compare", c.own, c.friends, "--own-output", Path("own-left.txt"), "--friend-output", c.friendOutput});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("tunevault-cli: "), std::string::npos);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(Exists("own-left.txt"));
    EXPECT_FALSE(Exists("friend-left.txt"));
  }
  // Nothing is left behind beside the targets either.
  for (const auto& entry : std::filesystem::directory_iterator(tree_.root()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// Two outputs that name one file would each replace it, the last one
// winning: the command line is refused before anything is read or
// written, whichever way the two names reach the file. Devices and FIFOs,
// which are written into, may take several.
TEST_F(CliTest, OutputsThatNameOneFileAreRefused) {
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  WriteWholeFile(Path("same.txt"), "kept");
  ASSERT_EQ(::symlink(Path("same.txt").c_str(), Path("link.txt").c_str()), 0);
  ASSERT_EQ(::link(Path("same.txt").c_str(), Path("hard.txt").c_str()), 0);
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  const struct {
    std::string first, firstPath, second, secondPath;
  } cases[] = {
      {"--own-output", Path("same.txt"), "--pairs", Path("same.txt")},
      {"--own-output", Path("same.txt"), "--friend-output", Path("same.txt")},
      {"--friend-output", Path("same.txt"), "--pairs", Path("sub/../same.txt")},
      {"--own-output", Path("link.txt"), "--friend-output", Path("same.txt")},
      {"--own-output", Path("hard.txt"), "--pairs", Path("same.txt")},
      // Not there yet: the same name in the same folder.
      {"--own-output", Path("new.txt"), "--friend-output", Path("sub/../new.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstPath + " and " + c.secondPath);
    const CliResult result = RunCli(
        {"compare", "--loose", Path("own.txt"), Path("own.txt"), c.first, c.firstPath, c.second, c.secondPath});
    EXPECT_TRUE(EndedWithUsage(result));
    EXPECT_NE(result.err.find(c.first + " and " + c.second + " name the same file"), std::string::npos) << result.err;
    EXPECT_EQ(ReadWholeFile(Path("same.txt")), "kept");
    EXPECT_FALSE(Exists("new.txt"));
  }
  // Standard output that is the file another output names.
  const int sameFile = ::open(Path("same.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(sameFile, 0);
  const pid_t pid = StartCli({"compare", "-l", Path("own.txt"), Path("own.txt"), "--own-output", Path("same.txt"),
                              "--pairs", "-"},
                             sameFile, Path("err.txt"));
  ::close(sameFile);
  EXPECT_EQ(WaitFor(pid), 2);
  EXPECT_NE(ReadWholeFile(Path("err.txt")).find("--own-output and --pairs name the same file"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(Path("same.txt")), "kept");

  const CliResult discarded = RunCli({"compare", "-l", Path("own.txt"), Path("own.txt"), "--own-output", "/dev/null",
                                      "--friend-output", "/dev/null", "--pairs", Path("pairs.txt")});
  EXPECT_EQ(discarded.status, 0) << discarded.err;
  EXPECT_TRUE(Exists("pairs.txt"));
}

// A playlist and a plain list of the same songs as the scan's list pair
// with all of them.
TEST_F(CliTest, CompareTakesPlaylistsAndPlainLists) {
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  WriteWholeFile(Path("songs.m3u"), "#EXTM3U\n/m/Abba - SOS.mp3\n/m/Beatles - Help.MP3\n/m/Queen - Bohemian Rhapsody.mp3\n"
                               "/m/Doors - Riders.mp3\n");
  WriteWholeFile(Path("songs.txt"), "Doors - Riders\r\nQueen - Bohemian Rhapsody\r\nBeatles - Help\r\nAbba - SOS\r\n");
  for (const char* other : {"songs.m3u", "songs.txt"}) {
    const CliResult result = RunCli({"compare", Path("own.txt"), Path(other)});
    EXPECT_EQ(result.status, 0) << other << ": " << result.err;
    EXPECT_EQ(result.err, "own: 0 left, friend: 0 left, 4 paired (0 loosely)\n") << other;
  }
}

// Two lists of millions of empty lines with a damaged width line: the
// compare holds no more than about three times what it reads, and what is
// left is padded no further than the lists' artists allow.
TEST_F(CliTest, HostileListsStayInProportion) {
  const size_t lines = 8 << 20;
  WriteWholeFile(Path("empty-lines.txt"), std::string(lines, '\n') + "**2000\r\n");
  WriteWholeFile(Path("one.txt"), CompareForm({{"", ""}}, 0));
  const CliResult result = RunCli({"compare", Path("empty-lines.txt"), Path("empty-lines.txt")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "own: 0 left, friend: 0 left, " + std::to_string(lines - 6) + " paired (0 loosely)\n");
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory would count too
  EXPECT_LE(result.maxRssKb, static_cast<long>(3 * 2 * lines / 1024 + 8 * 1024));
#endif

  WriteWholeFile(Path("few-lines.txt"), std::string(1000, '\n') + "**2000\r\n");
  const CliResult few = RunCli({"compare", Path("few-lines.txt"), Path("one.txt"), "--own-output", Path("left.txt")});
  ASSERT_EQ(few.status, 0) << few.err;
  EXPECT_EQ(ReadWholeFile(Path("left.txt")), CompareForm(Entries(1001 - 7, {"", ""}), 10));
}

TEST_F(CliTest, LooseCompareAlsoPairsOtherSpellings) {
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  WriteWholeFile(Path("friend.txt"), SaveListForm({{"BEATLES ", " help"},
                                              {"The Doors ", " Riders!"},
                                              {"Abba ", " SOS (Live)"},
                                              {"Queen ", " Bohemian Rhapsody"},
                                              {"Zappa  Frank ", " Peaches"}}));
  const Entries ownLeft = {{"Abba ", "SOS"}};
  const Entries friendLeft = {{"Abba ", "SOS (Live)"}, {"Zappa  Frank ", "Peaches"}};
  for (const char* option : {"--loose", "-l"}) {
    SCOPED_TRACE(option);
    const CliResult result = RunCli({"compare", option, Path("own.txt"), Path("friend.txt"), "--own-output",
                                     Path("own-left.txt"), "--friend-output", Path("friend-left.txt")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "own: 1 left, friend: 2 left, 3 paired (2 loosely)\n");
    // What is left is written as it was read, in each list's own spelling.
    EXPECT_EQ(ReadWholeFile(Path("own-left.txt")), CompareForm(ownLeft, 8));
    EXPECT_EQ(ReadWholeFile(Path("friend-left.txt")), CompareForm(friendLeft, 13));
  }
  // Without it, only the same spelling pairs, as before.
  const CliResult exact = RunCli({"compare", Path("own.txt"), Path("friend.txt")});
  EXPECT_EQ(exact.err, "own: 3 left, friend: 4 left, 1 paired (0 loosely)\n");
}

TEST_F(CliTest, OutputIntoAStreamWritesIntoIt) {
  // An output of /dev/stdout (here a link of our own to /proc/self/fd/1),
  // with standard output a pipe: the list comes through the pipe, for both
  // commands, and the link stays.
  ASSERT_EQ(::symlink("/proc/self/fd/1", Path("stdout").c_str()), 0);
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "--subdirs", "--output", Path("stdout"), Path("music")},
        std::vector<std::string>{"compare", Path("own.txt"), Path("own.txt"), "--friend-output", Path("stdout")}}) {
    SCOPED_TRACE(args[0]);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = StartCli(args, fds[1], Path("err.txt"));
    ::close(fds[1]);
    ASSERT_GT(pid, 0);
    std::string out;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(WaitFor(pid), 0) << ReadWholeFile(Path("err.txt"));
    if (args[0] == "scan")
      EXPECT_EQ(out, SaveListForm(kMusicByArtist));
    else
      EXPECT_EQ(out, CompareForm({}, 8));
    struct stat info {};
    ASSERT_EQ(::lstat(Path("stdout").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
}

TEST_F(CliTest, CompareReplacesNeitherSideWhenOneCannotBeWritten) {
  // The friend's side goes to a disk that is always full (a node of the
  // full device, made here): the own side, complete, is not put in place.
  if (::mknod(Path("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  WriteWholeFile(Path("own-left.txt"), "the previous list");
  const CliResult result =
      RunCli({"compare", Path("own.txt"), Path("own.txt"), "--own-output", Path("own-left.txt"), "--friend-output",
              Path("full")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tunevault-cli: " + Path("full") + ": Disk full\n");
  EXPECT_EQ(ReadWholeFile(Path("own-left.txt")), "the previous list");
  struct stat info {};
  ASSERT_EQ(::lstat(Path("full").c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device is written into, never replaced";
  for (const auto& entry : std::filesystem::directory_iterator(tree_.root()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(CliTest, ASignalDuringASaveLeavesNoTemporaryFile) {
  // Compare opens the own side's temporary file, then waits for a reader
  // of the FIFO it was given for the friend's side; none comes. A signal
  // then ends it as the signal would, without a temporary file.
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  tree_.Fifo("fifo");
  const int sink = ::open(Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(sink, 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t pid = StartCli({"compare", Path("own.txt"), Path("own.txt"), "--own-output", Path("left.txt"),
                                "--friend-output", Path("fifo")},
                               sink, Path("err.txt"));
    ASSERT_GT(pid, 0);
    auto temporaryFiles = [&] {
      int count = 0;
      for (const auto& entry : std::filesystem::directory_iterator(tree_.root()))
        count += entry.path().filename().string().starts_with(".left.txt.");
      return count;
    };
    // The own side's file is open while the save waits: an unnamed file in
    // the folder where the file system has them, else a hidden one.
    auto savingOwnSide = [&] {
      std::error_code error;
      for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.starts_with(Path("#")) || target.starts_with(Path(".left.txt."))) return true;
      }
      return false;
    };
    bool waiting = false;
    for (int i = 0; i < 2000 && !waiting; ++i) {
      waiting = savingOwnSide();
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!waiting) ::kill(pid, SIGKILL);
    ASSERT_TRUE(waiting) << "the save never waited for the FIFO's reader";
    ::kill(pid, signal);
    EXPECT_EQ(WaitFor(pid), 128 + signal);
    EXPECT_EQ(temporaryFiles(), 0);
    EXPECT_FALSE(Exists("left.txt"));
  }
  ::close(sink);
}

TEST_F(CliTest, MessagesShowControlBytesEscapedAndLongLinesCut) {
  // A width line "**5" and a NUL, and one of two megabytes: the message
  // shows the NUL, and the long line only by its beginning and end.
  ASSERT_EQ(RunCli({"scan", "--subdirs", "--output", Path("own.txt"), Path("music")}).status, 0);
  WriteWholeFile(Path("nul.txt"), SaveListForm({{"A ", " B"}}) + std::string("**5\0\r\n", 6));
  WriteWholeFile(Path("long.txt"), SaveListForm({{"A ", " B"}}) + "**" + std::string(2 << 20, '7') + "\r\n");
  const CliResult nul = RunCli({"compare", Path("nul.txt"), Path("own.txt")});
  EXPECT_EQ(nul.status, 1);
  EXPECT_EQ(nul.err, "tunevault-cli: " + Path("nul.txt") + ": '5\\x00' is not a valid integer value\n");
  const CliResult longLine = RunCli({"compare", Path("own.txt"), Path("long.txt")});
  EXPECT_EQ(longLine.status, 1);
  EXPECT_LT(longLine.err.size(), 300u);
  EXPECT_NE(longLine.err.find("tunevault-cli: " + Path("long.txt") + ": '777"), std::string::npos) << longLine.err;
  EXPECT_NE(longLine.err.find("777\xE2\x80\xA6" "777"), std::string::npos) << longLine.err;
  EXPECT_TRUE(longLine.err.ends_with("777' is not a valid integer value\n")) << longLine.err;
}

}  // namespace
