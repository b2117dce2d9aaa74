// The windowed program as a process: once started it catches the signals
// that end a program from a terminal or the session (so that a save under
// way leaves no temporary file, which the list tests check), and such a
// signal still ends it as that signal.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern "C" char** environ;

namespace {

// The signals the process catches, from the SigCgt line of its status.
unsigned long long CaughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  return 0;
}

unsigned long long Bit(int signal) { return 1ull << (signal - 1); }

TEST(ProgramSignals, TheWindowCatchesEndingSignalsAndStillEndsByThem) {
  char runtime[] = "/tmp/tunevault-signals-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    char program[] = TUNEVAULT_WINDOW_PATH;
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    const unsigned long long wanted = Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGHUP) | Bit(SIGPIPE);
    bool caught = false;
    for (int i = 0; i < 3000 && !caught; ++i) {
      caught = (CaughtSignals(pid) & wanted) == wanted;
      if (!caught) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, caught ? signal : SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(caught) << "the program never caught the signals";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), caught ? signal : SIGKILL);
  }
  rmdir(runtime);
}

}  // namespace
