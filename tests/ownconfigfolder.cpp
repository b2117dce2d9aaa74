// Every window test program runs with a config folder of its own, made
// fresh when the program starts and removed when it ends: what its windows
// keep (the kept settings, the file dialogs' last folder) never reaches
// another test, nor the settings of the user who runs it. Linked into each
// window test (cmake/TunevaultTests.cmake).
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

struct OwnConfigFolder {
  std::string path;
  OwnConfigFolder() {
    const char* temporary = getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                          "/tunevault-test-config.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    path = pattern;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~OwnConfigFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const OwnConfigFolder ownConfigFolder;

}  // namespace
