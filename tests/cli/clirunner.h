// RunCli: runs build/bin/tunevault-cli with the given arguments, in the given
// working folder, and returns its exit status and what it wrote to standard
// output and standard error. Standard input is /dev/null; the two outputs go
// to files, never to a terminal, so no progress line is written. With
// `unprivileged`, a run as root runs as the user nobody (65534) instead, for
// whom permissions count. With `openFiles`, the program runs under that limit
// on open files, as `prlimit --nofile=N` would run it, with nothing open but
// its three standard streams. CliArgv is the argument vector execv wants
// for such a run: the program's path, then the arguments. EndedWithUsage
// tells whether a run ended as a mistake in the arguments ends it: status 2,
// nothing on standard output, the usage on standard error.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/filebytes.h"

struct CliResult {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string out;
  std::string err;
  long maxRssKb = 0;  // the program's peak memory
};

class CliArgv {
 public:
  explicit CliArgv(const std::vector<std::string>& args) : strings_{TUNEVAULT_CLI_PATH} {
    strings_.insert(strings_.end(), args.begin(), args.end());
    for (std::string& a : strings_) pointers_.push_back(a.data());
    pointers_.push_back(nullptr);
  }
  // The pointers point into strings_, so a copy would point into another's.
  CliArgv(const CliArgv&) = delete;
  CliArgv& operator=(const CliArgv&) = delete;

  const char* Path() const { return pointers_[0]; }
  char* const* Data() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

inline CliResult RunCli(const std::vector<std::string>& args, const std::string& workdir = ".",
                        bool unprivileged = false, rlim_t openFiles = 0) {
  char dir[] = "/tmp/tunevault-cli-run-XXXXXX";
  if (::mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string outPath = std::string(dir) + "/out", errPath = std::string(dir) + "/err";

  const CliArgv argv(args);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(workdir.c_str()) != 0) ::_exit(127);
    if (unprivileged && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (openFiles != 0) {
      ::close_range(3, ~0U, 0);
      struct rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = openFiles;
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(127);
    }
    ::execv(argv.Path(), argv.Data());
    ::_exit(127);
  }
  int wstatus = 0;
  struct rusage usage{};
  ::wait4(pid, &wstatus, 0, &usage);
  CliResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.maxRssKb = usage.ru_maxrss;
  result.out = ReadWholeFile(outPath);
  result.err = ReadWholeFile(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  ::rmdir(dir);
  return result;
}

inline testing::AssertionResult EndedWithUsage(const CliResult& result) {
  std::string wrong;
  if (result.status != 2) wrong += "status " + std::to_string(result.status) + ", not 2; ";
  if (!result.out.empty()) wrong += "standard output \"" + result.out + "\"; ";
  if (result.err.find("Usage: tunevault-cli scan") == std::string::npos) wrong += "no usage in: " + result.err;
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong;
}
