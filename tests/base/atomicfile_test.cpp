// Where a save puts its bytes: streams are written into, disks, sockets and
// folders refused, links followed; a replaced file keeps its owner; files
// saved together replace their targets only once all are written; a signal
// during a save leaves no temporary file. Every device node, FIFO and
// socket here is made in the test's own folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/atomicfile.h"
#include "listfile/songlist.h"
#include "base/tempfiles.h"
#include "tests/listfile/listtext.h"
#include "tests/scan/fixturetree.h"

namespace tunevault {
namespace {

using testing::TableOf;

const SongTable kTable = TableOf({{"Abba ", " SOS"}, {"Beatles ", " Help"}});

std::string ListText() {
  int width = 0;
  return SongListText(kTable, 2, "Cd1", width);
}

Status Save(const std::string& path) {
  int width = 0;
  return WriteSongList(path, kTable, 2, "Cd1", width);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// What a non-blocking reader finds waiting: the list fits in the pipe's
// buffer, so the save never waits for the reader, and a save that wrote
// nothing gives "" instead of a test that hangs.
std::string ReadWaiting(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
  return bytes;
}

mode_t TypeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

class SaveTarget : public ::testing::Test {
 protected:
  void TearDown() override { AtomicFileCalls::Current().RestoreDefaults(); }

  std::string Path(const std::string& name) const { return tree_.Path(name); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree_.root())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A device node like the system's; false where nodes cannot be made.
  bool Node(const std::string& name, mode_t type, unsigned major, unsigned minor) {
    return mknod(Path(name).c_str(), type | 0600, makedev(major, minor)) == 0;
  }

  FixtureTree tree_;
};

TEST_F(SaveTarget, StreamsAreWrittenIntoAndStayWhatTheyAre) {
  // A FIFO, a link to one, and a link to a pipe through /proc/self/fd (as
  // /dev/stdout is when standard output is a pipe): the reader gets the
  // list, and the entry is neither renamed over nor deleted.
  tree_.Fifo("fifo");
  tree_.Link("fifo", "fifo-link");
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK), 0);
  tree_.Link("/proc/self/fd/" + std::to_string(pipeFds[1]), "stdout-link");
  struct Case {
    std::string name;
    mode_t type;
  };
  for (const Case& c : {Case{"fifo", S_IFIFO}, Case{"fifo-link", S_IFLNK}, Case{"stdout-link", S_IFLNK}}) {
    const bool fifo = c.name != "stdout-link";
    const int reader = fifo ? open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK) : pipeFds[0];
    ASSERT_GE(reader, 0);
    const Status status = Save(Path(c.name));
    EXPECT_TRUE(status.ok()) << c.name << ": " << status.message;
    EXPECT_EQ(ReadWaiting(reader), ListText()) << c.name;
    if (fifo) close(reader);
    EXPECT_EQ(TypeOf(Path(c.name)), c.type) << c.name;
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_EQ(TypeOf(Path("fifo")), S_IFIFO);
  EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "fifo-link", "stdout-link"})) << "no temporary file";
}

TEST_F(SaveTarget, AFileWithNoNameLeftIsWrittenInPlace) {
  // Behind /proc/self/fd a deleted file has no path to rename over: it is
  // emptied and gets the list, as `> /dev/stdout` would.
  const int fd = open(Path("gone.txt").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  const std::string longer(3000, 'x');  // longer than the list: the save empties it first
  ASSERT_EQ(write(fd, longer.data(), longer.size()), 3000);
  unlink(Path("gone.txt").c_str());
  tree_.Link("/proc/self/fd/" + std::to_string(fd), "fd-link");
  const Status status = Save(Path("fd-link"));
  EXPECT_TRUE(status.ok()) << status.message;
  std::string bytes(4096, '\0');
  const ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
  close(fd);
  ASSERT_GE(n, 0);
  bytes.resize(static_cast<size_t>(n));
  EXPECT_EQ(bytes, ListText());
  EXPECT_EQ(Names(), std::vector<std::string>{"fd-link"});
}

TEST_F(SaveTarget, CharacterDevicesAreWrittenIntoAndReportTheirErrors) {
  // Nodes of the null and the full device, made here: one takes the list,
  // the other is a disk that is always full.
  if (!Node("null", S_IFCHR, 1, 3) || !Node("full", S_IFCHR, 1, 7))
    GTEST_SKIP() << "cannot make device nodes here: " << strerror(errno);
  tree_.Link("null", "null-link");
  EXPECT_TRUE(Save(Path("null")).ok());
  EXPECT_TRUE(Save(Path("null-link")).ok());
  EXPECT_TRUE(WriteCompareList(Path("null"), kTable, 2, 8).ok());
  EXPECT_EQ(Save(Path("full")).message, "Disk full");
  EXPECT_EQ(TypeOf(Path("null")), S_IFCHR);
  EXPECT_EQ(TypeOf(Path("null-link")), S_IFLNK);
  EXPECT_EQ(TypeOf(Path("full")), S_IFCHR);
  EXPECT_EQ(Names(), (std::vector<std::string>{"full", "null", "null-link"})) << "no temporary file";
}

TEST_F(SaveTarget, DisksSocketsAndFoldersAreRefusedAndKept) {
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  tree_.Link("socket", "socket-link");
  tree_.Folder("folder");
  struct Case {
    std::string name;
    mode_t type;
    std::string message;
  };
  std::vector<Case> cases = {
      {"socket", S_IFSOCK, "File access denied"},
      {"socket-link", S_IFLNK, "File access denied"},
      {"folder", S_IFDIR, "Invalid filename"},
  };
  // A block device node of a loop device no system has (minor far past any
  // in use), so that even a wrong open could reach no disk; where nodes can
  // be made.
  if (Node("disk", S_IFBLK, 7, 1000000)) cases.push_back({"disk", S_IFBLK, "File access denied"});
  for (const Case& c : cases) {
    EXPECT_EQ(Save(Path(c.name)).message, c.message) << c.name;
    EXPECT_EQ(WriteCompareList(Path(c.name), kTable, 2, 8).message, c.message) << c.name;
    EXPECT_EQ(TypeOf(Path(c.name)), c.type) << c.name;
  }
  close(sock);
  EXPECT_EQ(Names().size(), cases.size()) << "no temporary file";
}

TEST_F(SaveTarget, ALinkThatLeadsNowhereCreatesTheFileItNames) {
  // Relative, through a second link in another folder, and absolute.
  tree_.Folder("sub");
  tree_.Link("new.txt", "plain-link");
  tree_.Link("sub/hop", "chain-link");
  tree_.Link("../sub/chained.txt", "sub/hop");  // relative to sub/
  tree_.Link(Path("absolute.txt"), "absolute-link");
  tree_.Link("missing/x.txt", "into-nothing");
  for (const char* link : {"plain-link", "chain-link", "absolute-link"}) {
    const Status status = Save(Path(link));
    EXPECT_TRUE(status.ok()) << link << ": " << status.message;
    EXPECT_EQ(TypeOf(Path(link)), S_IFLNK) << link;
  }
  EXPECT_EQ(Contents(Path("new.txt")), ListText());
  EXPECT_EQ(Contents(Path("sub/chained.txt")), ListText());
  EXPECT_EQ(Contents(Path("absolute.txt")), ListText());
  EXPECT_EQ(TypeOf(Path("sub/hop")), S_IFLNK);
  // A link into a folder that is not there: the folder's error, and no file.
  EXPECT_EQ(Save(Path("into-nothing")).message, "File not found");
  tree_.Link("loop-b", "loop-a");
  tree_.Link("loop-a", "loop-b");
  EXPECT_EQ(Save(Path("loop-a")).message, "Invalid filename");
  EXPECT_EQ(Names(), (std::vector<std::string>{"absolute-link", "absolute.txt", "chain-link", "into-nothing", "loop-a",
                                               "loop-b", "new.txt", "plain-link", "sub"}));
  // The tree's clean-up follows links, so the loop goes first.
  unlink(Path("loop-a").c_str());
  unlink(Path("loop-b").c_str());
}

TEST_F(SaveTarget, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  Put(Path("theirs.txt"), "their list");
  ASSERT_EQ(chown(Path("theirs.txt").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(Path("theirs.txt").c_str(), 0640), 0);
  tree_.Link("theirs.txt", "link");
  for (const char* name : {"theirs.txt", "link"}) {
    ASSERT_TRUE(Save(Path(name)).ok()) << name;
    struct stat info {};
    ASSERT_EQ(stat(Path("theirs.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << name;
    EXPECT_EQ(info.st_gid, 65534u) << name;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
    EXPECT_EQ(Contents(Path("theirs.txt")), ListText()) << name;
  }
  // A new file is the saver's own.
  ASSERT_TRUE(Save(Path("new.txt")).ok());
  struct stat info {};
  ASSERT_EQ(stat(Path("new.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
}

TEST_F(SaveTarget, FilesWrittenTogetherReplaceNothingUntilAllAreOnTheDisk) {
  // The second file fails at each step after the first was written in
  // full: both targets stay as they were, and no temporary file is left.
  struct Case {
    const char* why;
    std::function<void(AtomicFileCalls&)> fail;
    std::string second;
    int error;
  };
  int calls = 0;
  const Case cases[] = {
      {"the second disk is full",
       [&](AtomicFileCalls& c) {
         c.write = [&](int fd, const void* data, size_t size) -> ssize_t {
           if (++calls < 2) return ::write(fd, data, size);
           errno = ENOSPC;
           return -1;
         };
       },
       "b.txt", ENOSPC},
      {"the second flush to the disk fails",
       [&](AtomicFileCalls& c) {
         c.fsync = [&](int fd) {
           if (++calls < 2) return ::fsync(fd);
           errno = EIO;
           return -1;
         };
       },
       "b.txt", EIO},
      {"the second folder is missing", [](AtomicFileCalls&) {}, "missing/b.txt", ENOENT},
  };
  const std::string text = ListText();
  for (const Case& c : cases) {
    Put(Path("a.txt"), "old a");
    Put(Path("b.txt"), "old b");
    calls = 0;
    AtomicFileCalls::Current().RestoreDefaults();
    c.fail(AtomicFileCalls::Current());
    size_t failed = 99;
    EXPECT_EQ(WriteFilesTogether({{Path("a.txt"), text}, {Path(c.second), text}}, failed), c.error) << c.why;
    EXPECT_EQ(failed, 1u) << c.why;
    EXPECT_EQ(Contents(Path("a.txt")), "old a") << c.why;
    EXPECT_EQ(Contents(Path("b.txt")), "old b") << c.why;
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"})) << c.why;
  }
  AtomicFileCalls::Current().RestoreDefaults();
  // A last step (standard output) that fails once both are finished, whose
  // targets are still untouched then.
  size_t failed = 99;
  std::vector<std::string> seen;
  EXPECT_EQ(WriteFilesTogether({{Path("a.txt"), text}, {Path("b.txt"), text}}, failed,
                               [&] {
                                 seen = {Contents(Path("a.txt")), Contents(Path("b.txt"))};
                                 return EPIPE;
                               }),
            EPIPE);
  EXPECT_EQ(failed, 2u);
  EXPECT_EQ(seen, (std::vector<std::string>{"old a", "old b"}));
  EXPECT_EQ(Contents(Path("a.txt")), "old a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_EQ(WriteFilesTogether({{Path("a.txt"), "new a"}, {Path("b.txt"), "new b"}}, failed), 0);
  EXPECT_EQ(Contents(Path("a.txt")), "new a");
  EXPECT_EQ(Contents(Path("b.txt")), "new b");
}

// Makes AtomicFile find no unnamed files, as on a file system without
// them: it falls back to a hidden file beside the target.
void WithoutUnnamedFiles() {
  AtomicFileCalls::Current().openUnnamed = [](const char*, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
  };
}

// Starts a child that saves kTable over `path` and stops in the middle of
// writing it, after `prepare` ran in it; returns once the child is
// writing, or -1.
pid_t StartStoppedSave(const std::string& path, const std::function<void()>& prepare) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    prepare();
    AtomicFileCalls::Current().write = [&](int, const void*, size_t) -> ssize_t {
      (void)!::write(ready[1], "w", 1);
      for (;;) pause();
    };
    Save(path);
    _exit(0);
  }
  close(ready[1]);
  pollfd waitForIt{ready[0], POLLIN, 0};
  const bool writing = child > 0 && poll(&waitForIt, 1, 20000) == 1;
  close(ready[0]);
  if (!writing && child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return writing ? child : -1;
}

TEST_F(SaveTarget, ASignalDuringASaveLeavesNoTemporaryFile) {
  // A child saves over a list and stops in the middle of writing it, the
  // temporary file made; the signal then ends it as the signal would, and
  // only the previous list is left. An ignored signal stays ignored. The
  // same where the file system has no unnamed files and the temporary file
  // is a hidden one beside the list.
  struct Case {
    int signal;
    bool ignored;
  };
  for (const bool unnamed : {true, false}) {
    for (const Case c : {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGPIPE, false},
                         Case{SIGHUP, true}}) {
      SCOPED_TRACE(strsignal(c.signal) + std::string(c.ignored ? " (ignored)" : "") +
                   (unnamed ? "" : ", no unnamed files"));
      Put(Path("list.txt"), "the previous list");
      const pid_t child = StartStoppedSave(Path("list.txt"), [&] {
        if (c.ignored) signal(c.signal, SIG_IGN);
        RemoveTemporaryFilesOnSignals();
        if (!unnamed) WithoutUnnamedFiles();
      });
      ASSERT_GT(child, 0) << "the child never began writing";
      EXPECT_EQ(Names().size(), unnamed ? 1u : 2u) << "a hidden temporary file only without unnamed files";
      kill(child, c.signal);
      if (c.ignored) {
        usleep(100 * 1000);
        EXPECT_EQ(Names().size(), unnamed ? 1u : 2u) << "an ignored signal changes nothing";
        kill(child, SIGTERM);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.ignored ? SIGTERM : c.signal);
      EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"});
      EXPECT_EQ(Contents(Path("list.txt")), "the previous list");
    }
  }
}

TEST_F(SaveTarget, AKilledSaveLeavesNothingAndStaleTemporariesAreCleared) {
  // SIGKILL cannot be handled: the file being written has no name to leave.
  Put(Path("list.txt"), "the previous list");
  const pid_t child = StartStoppedSave(Path("list.txt"), [] { RemoveTemporaryFilesOnSignals(); });
  ASSERT_GT(child, 0) << "the child never began writing";
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"});

  // What a save killed where unnamed files are not to be had left is
  // removed by the next save of that list: a temporary file of a program
  // that is gone, unchanged for a while. A save still running (this
  // program's), a file just written, another list's temporary files and
  // names that only look alike stay.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  const std::vector<std::string> stale = {".list.txt." + dead + "-1-12345.tmp", ".list.txt." + dead + "-17-0.tmp"};
  const std::vector<std::string> kept = {".list.txt." + alive + "-1-12345.tmp", ".list.txt." + dead + "-2-3.tmp",
                                         ".other.txt." + dead + "-1-12345.tmp", ".list.txt." + dead + "-1.tmp",
                                         ".list.txt." + dead + "-1-2.tmp.bak", ".list.txt.x" + dead + "-1-2.tmp"};
  for (const std::string& name : stale) Put(Path(name), "left by a killed save");
  for (const std::string& name : kept) Put(Path(name), "not ours to clear");
  const timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
  for (const std::string& name : stale) ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), old, 0), 0);
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    if (i == 1) continue;  // the file just written
    ASSERT_EQ(utimensat(AT_FDCWD, Path(kept[i]).c_str(), old, 0), 0);
  }
  ASSERT_TRUE(Save(Path("list.txt")).ok());
  std::vector<std::string> expected = kept;
  expected.push_back("list.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Contents(Path("list.txt")), ListText());
}

TEST_F(SaveTarget, FilesPutInPlaceTogetherAreAllNewOrAllOldWhateverSignalComes) {
  // A signal between the two renames takes effect only after the second:
  // both targets are new, no temporary file is left, and the program ends
  // by the signal. The folder is flushed once, after both renames.
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
    Put(Path("own.txt"), "old own");
    Put(Path("friend.txt"), "old friend");
    int between[2];
    ASSERT_EQ(pipe(between), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(between[0]);
      RemoveTemporaryFilesOnSignals();
      if (!unnamed) WithoutUnnamedFiles();
      AtomicFileCalls::Current().rename = [&](const char* from, const char* to) {
        const int renamed = ::rename(from, to);
        (void)!::write(between[1], "r", 1);
        // Long enough for the signal to come before the next rename.
        for (int i = 0; i < 20; ++i) usleep(10 * 1000);
        return renamed;
      };
      size_t failed = 0;
      WriteFilesTogether({{Path("own.txt"), "new own"}, {Path("friend.txt"), "new friend"}}, failed);
      _exit(0);
    }
    close(between[1]);
    char byte;
    ASSERT_EQ(read(between[0], &byte, 1), 1) << "the child never renamed";
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(between[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Contents(Path("own.txt")), "new own");
    EXPECT_EQ(Contents(Path("friend.txt")), "new friend");
    EXPECT_EQ(Names(), (std::vector<std::string>{"friend.txt", "own.txt"}));
  }

  std::vector<std::string> events;
  AtomicFileCalls& calls = AtomicFileCalls::Current();
  calls.rename = [&](const char* from, const char* to) {
    events.push_back("rename");
    return ::rename(from, to);
  };
  calls.syncFolder = [&](int fd) {
    events.push_back("flush the folder");
    return ::fsync(fd);
  };
  size_t failed = 0;
  ASSERT_EQ(WriteFilesTogether({{Path("own.txt"), "own"}, {Path("friend.txt"), "friend"}}, failed), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"rename", "rename", "flush the folder"}));
}

}  // namespace
}  // namespace tunevault

namespace tunevault {
namespace {

// A long file asks the disk to start writing each range as it is written,
// in order and without gaps, long before the flush; the flush still comes,
// after every range, and a refused request changes nothing.
TEST(AtomicFileWriteback, StartsOnWrittenRangesInOrderAndStillFlushes) {
  FixtureTree tree;
  for (const bool refused : {false, true}) {
    std::vector<std::pair<off_t, off_t>> ranges;
    std::vector<std::string> events;
    AtomicFileCalls& calls = AtomicFileCalls::Current();
    calls.startWriteback = [&](int, off_t offset, off_t bytes) {
      ranges.emplace_back(offset, bytes);
      events.push_back("writeback");
      errno = ENOSYS;
      return refused ? -1 : 0;
    };
    calls.fsync = [&](int fd) {
      events.push_back("fsync");
      return ::fsync(fd);
    };
    const std::string path = tree.Path("long.txt");
    const std::string piece(300 * 1024, 'x');
    AtomicFile file(path);
    ASSERT_EQ(file.Open(), 0);
    size_t total = 0;
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(file.Append(piece), 0);
      ASSERT_EQ(file.Append("short\n"), 0);
      total += piece.size() + 6;
    }
    EXPECT_EQ(file.Commit(), 0);
    calls.RestoreDefaults();
    EXPECT_EQ(std::filesystem::file_size(path), total);
    ASSERT_GE(ranges.size(), 3u);
    off_t next = 0;
    for (const auto& [offset, bytes] : ranges) {
      EXPECT_EQ(offset, next);
      EXPECT_GE(bytes, off_t{8} << 20);
      next = offset + bytes;
    }
    EXPECT_LE(next, static_cast<off_t>(total));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "fsync");
    EXPECT_EQ(std::count(events.begin(), events.end(), "fsync"), 1);
  }
}

}  // namespace
}  // namespace tunevault
