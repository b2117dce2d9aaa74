// Tunevault: finds MP3 files, lists them as artist, song name and size, saves
// the list as aligned text and compares it with a friend's.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/tempfiles.h"
#include "scan/backgroundsearch.h"
#include "ui/app/forms.h"
#include "ui/app/startarguments.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/keptsettings.h"

int main(int argc, char* argv[]) {
  using tunevault::StartArguments;
  // --help and --version are answered before there is any window system.
  const StartArguments early = tunevault::ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (early.action == StartArguments::Action::ShowHelp) {
    std::fputs(tunevault::kStartHelp, stdout);
    return 0;
  }
  if (early.action == StartArguments::Action::ShowVersion) {
    std::printf("tunevault (Tunevault) %s\n", TUNEVAULT_VERSION_TEXT);
    return 0;
  }

  QApplication app(argc, argv);
  // What is left once Qt has taken its own options out.
  const StartArguments start = tunevault::ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (start.action != StartArguments::Action::OpenWindows) {
    std::fprintf(stderr, "tunevault: %s\n%s", start.reason.c_str(), tunevault::kStartUsage);
    return 2;
  }
  // Ending the program from a terminal or the session during a save leaves
  // no temporary file beside the list.
  tunevault::RemoveTemporaryFilesOnSignals();
  CreateForms();
  Form1->show();
  // Once the loop runs, so that a message about a list stands over the
  // windows that are already shown.
  const std::vector<std::string> own = tunevault::OwnLists(start), friends = tunevault::FriendLists(start);
  if (!own.empty() || !friends.empty()) QTimer::singleShot(0, [&own, &friends] { OpenGivenSides(own, friends); });
  app.exec();
  KeepShownWindowPlaces();
  DestroyForms();
  // A search stopped by Exit may still be winding down inside a slow folder
  // read; the program ends at once, without the static destructors that
  // search could still be using.
  if (tunevault::BackgroundSearch::ThreadsRunning() > 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
