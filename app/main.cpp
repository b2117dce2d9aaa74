// Tunevault: finds MP3 files, lists them as artist, song name and size, saves
// the list as aligned text and compares it with a friend's.
#include <QApplication>

#include "app/forms.h"
#include "app/tform1.h"
#include "listfile/tempfiles.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Ending the program from a terminal or the session during a save leaves
  // no temporary file beside the list.
  tunevault::RemoveTemporaryFilesOnSignals();
  CreateForms();
  Form1->show();
  app.exec();
  DestroyForms();
  return 0;
}
