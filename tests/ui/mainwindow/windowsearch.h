// SearchAndWait: presses Search in the main window and waits for the search,
// which runs beside the window, to end, for tests that need its outcome.
#pragma once

#include <QSignalSpy>

#include "ui/mainwindow/tform1.h"

// False when the search did not end within `timeoutMs`.
inline bool SearchAndWait(TForm1* form, int timeoutMs = 30000) {
  QSignalSpy finished(form, &TForm1::searchFinished);
  form->searchButtonClick();
  return !finished.isEmpty() || finished.wait(timeoutMs);
}
