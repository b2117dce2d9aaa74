// tunevault-cli: Tunevault's search, Save List, compare, find and doubles without a window.
#include <cstdio>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/cataloguecommands.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "base/shownmessage.h"
#include "base/tempfiles.h"

// Turns the command line into one run of the program and gives its exit status. ParseCommandLine
// yields a Command, a variant, and std::visit hands the alternative it holds to the matching Run
// function, or prints the help or the version. A command line that was refused ends with status 2
// without a Run function being called, its reason and the usage lines on standard error.
int main(int argc, char* argv[]) {
  using namespace tunevault::cli;
  // Ctrl-C during a save leaves no temporary file beside the list.
  tunevault::RemoveTemporaryFilesOnSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Command command = ParseCommandLine(args);
  return std::visit(
      [](const auto& c) -> int {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ShowHelp>) {
          std::fputs(kHelp, stdout);
          return 0;
        } else if constexpr (std::is_same_v<T, ShowVersion>) {
          std::printf("tunevault-cli (Tunevault) %s\n", TUNEVAULT_VERSION_TEXT);
          return 0;
        } else if constexpr (std::is_same_v<T, UsageError>) {
          std::fprintf(stderr, "tunevault-cli: %s\n%s", tunevault::ShownMessage(c.reason).c_str(), kUsage);
          return 2;
        } else if constexpr (std::is_same_v<T, ScanOptions>) {
          return RunScan(c);
        } else if constexpr (std::is_same_v<T, FindOptions>) {
          return c.catalogue ? RunFindInCatalogue(c) : RunFind(c);
        } else if constexpr (std::is_same_v<T, DoublesOptions>) {
          return c.catalogue ? RunDoublesInCatalogue(c) : RunDoubles(c);
        } else if constexpr (std::is_same_v<T, CatalogueOptions>) {
          return RunCatalogue(c);
        } else if constexpr (std::is_same_v<T, GiveOptions>) {
          return RunGive(c);
        } else if constexpr (std::is_same_v<T, GroupOptions>) {
          return RunGroup(c);
        } else {
          // CompareOptions is what is left here. A new alternative of Command without a branch
          // above lands here too, and does not compile unless it converts to CompareOptions.
          return RunCompare(c);
        }
      },
      command);
}
