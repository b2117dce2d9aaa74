// ShowError: the message box in which a handler reports a failed file
// operation or an invalid number, and then ends.
//
// The box carries the application title and the message (bytes, shown
// decoded as UTF-8), cut to its beginning and end when long and with its
// control bytes escaped (base/shownmessage.h); the hook gets it so. It is modal and has a single OK button. Every
// handler reports through ShowError(), which calls ShowErrorHook(); tests
// assign that hook to capture the message without a real modal box.
#pragma once

#include <functional>
#include <string>

#include "listfile/songlist.h"

class QWidget;

using ErrorReporter = std::function<void(QWidget* owner, const std::string& message)>;

void ShowError(QWidget* owner, const std::string& message);
// The same for a file that could not be used: its name on a line of its
// own, then the message, each shown cut and escaped as above.
void ShowError(QWidget* owner, const std::string& file, const std::string& message);
// A file that could not be saved or opened: its name, the status's message,
// and, where the system's error says more than the message (a disk mounted
// read-only), that cause on a line of its own (base/ioerror.h).
void ShowFileError(QWidget* owner, const std::string& file, const tunevault::Status& status);

// The function ShowError calls. Assign to replace it.
ErrorReporter& ShowErrorHook();
// The real message box.
void ShowErrorInMessageBox(QWidget* owner, const std::string& message);
