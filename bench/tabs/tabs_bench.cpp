// Tab expansion's memory, each figure set beside its peer in the same run:
// the peak memory of `tunevault-cli compare OWN FRIEND` (and with --loose)
// against the two files' size, and against `sort OWN FRIEND` (LC_ALL=C),
// which holds both files whole.
//
// The lists are full of tabs: one line of nothing but tabs; one line of
// short words between tabs under a footer whose width line takes the whole
// line as the artist; short names between tabs on every line; and a list
// as Save List writes it with its padding turned into tabs, as an editor
// does, which must still expand. The friend's list is the own list in
// capitals, so that a loose compare makes a key of every entry. A line of
// words between spaces instead of tabs shows what the loose key itself
// takes of a name that long.
//
// Usage: tabs_bench [megabytes-per-list [program]]   (default: 20, and the
// tunevault-cli built with this benchmark; another build's may be given to
// set it beside this one)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kFooter =
    "\r\n\r\n** List created by Tunevault **\r\n**      Get updates at       **\r\n"
    "**        example.org        **\r\n** Do not remove this info ! **\r\n**";

// Writes a list of about `bytes` bytes made of repeated pieces, and the
// same in capitals, without holding either whole.
void WriteLists(const std::string& own, const std::string& friends, size_t bytes,
                const std::function<std::string(size_t)>& piece, const std::string& tail) {
  std::ofstream a(own, std::ios::binary), b(friends, std::ios::binary);
  for (size_t written = 0, i = 0; written < bytes; ++i) {
    const std::string text = piece(i);
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    a << text;
    b << upper;
    written += text.size();
  }
  a << tail;
  b << tail;
}

// The peak memory of a program run from this small process, in megabytes.
double PeakMegabytes(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "%s did not end\n", argv[0]);
    std::exit(1);
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double FileMegabytes(const std::string& path) {
  struct stat info{};
  stat(path.c_str(), &info);
  return static_cast<double>(info.st_size) / 1048576.0;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t bytes = static_cast<size_t>(argc > 1 ? std::atof(argv[1]) : 20.0) * 1048576;
  const std::string cli = argc > 2 ? argv[2] : TUNEVAULT_CLI_PATH;
  char folder[] = "/tmp/tabs_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string dir = folder, own = dir + "/own.txt", friends = dir + "/friend.txt";
  setenv("LC_ALL", "C", 1);

  struct Shape {
    const char* name;
    std::function<std::string(size_t)> piece;
    std::string tail;
  };
  const auto tabsTo = [](size_t column, size_t stop) { return std::string((stop - column / 8 * 8) / 8, '\t'); };
  const Shape shapes[] = {
      {"one line of tabs", [](size_t) { return std::string(4096, '\t'); }, "\r\n"},
      {"words between tabs, footer", [](size_t) { return std::string("ab\t\t"); }, "\r\n" + kFooter + "999999999\r\n"},
      {"words between spaces, footer", [](size_t) { return std::string("ab  "); }, "\r\n" + kFooter + "999999999\r\n"},
      {"short names between tabs", [](size_t) { return std::string("a\t\tb\t\tc\r\n"); }, ""},
      {"a tabbed Save List list",
       [&](size_t i) {
         const std::string artist = "Artist " + std::to_string(i % 5000), song = " Song " + std::to_string(i);
         return artist + tabsTo(artist.size(), 40) + song + tabsTo(40 + song.size(), 80) + "Cd1\r\n";
       },
       kFooter + "30\r\n"},
  };
  std::printf("%-30s %8s | %8s %6s %6s | %8s %6s %6s | %8s\n", "list", "files MB", "exact MB", "/files", "/sort",
              "loose MB", "/files", "/sort", "sort MB");
  std::fflush(stdout);
  for (const Shape& shape : shapes) {
    WriteLists(own, friends, bytes, shape.piece, shape.tail);
    const double files = FileMegabytes(own) + FileMegabytes(friends);
    const double sort = PeakMegabytes({"sort", "-o", "/dev/null", own, friends});
    const double exact = PeakMegabytes({cli, "compare", own, friends});
    const double loose = PeakMegabytes({cli, "compare", "--loose", own, friends});
    std::printf("%-30s %8.1f | %8.1f %6.2f %6.2f | %8.1f %6.2f %6.2f | %8.1f\n", shape.name, files, exact,
                exact / files, exact / sort, loose, loose / files, loose / sort, sort);
    std::fflush(stdout);
  }
  unlink(own.c_str());
  unlink(friends.c_str());
  rmdir(folder);
  return 0;
}
