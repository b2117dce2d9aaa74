// Temporary files in the making, removed when a signal ends the program.
//
// A save writes its list to a temporary file beside the target. Should
// Ctrl-C (SIGINT), SIGTERM, SIGHUP or SIGPIPE end the program meanwhile, the
// handlers that RemoveTemporaryFilesOnSignals() installs unlink every
// temporary file registered at that moment, put back the signal's default
// action and raise it again, so that the program ends exactly as it would
// have without them (same signal, same exit status seen by the shell).
//
// The handler only reads paths that were prepared before it could run and
// calls unlink(), sigaction() and raise(), which are async-signal-safe. A
// signal whose action is not the default when the handlers are installed
// (ignored with nohup, or handled by someone else) is left as it is.
//
// AtomicFile registers each temporary path before creating the file and
// withdraws it once the file is renamed or removed. The registry holds a
// fixed number of paths; a save beyond that is simply not cleaned up.
//
// While a HeldSignals lives (on any thread), those handlers only note the
// signal: files put in place together are all renamed before it takes
// effect, the moment the last HeldSignals ends, exactly as it would have
// at first (temporary files removed, the program ended by the signal).
#pragma once

namespace tunevault {

// Installs the handlers; each program calls it once at start. Calling it
// again changes nothing.
void RemoveTemporaryFilesOnSignals();

// Registers `path`, which must stay valid and unchanged until withdrawn.
// Returns the slot to withdraw, or -1 when every slot is taken.
int RegisterTemporaryFile(const char* path);

// Withdraws a registered path; -1 does nothing.
void WithdrawTemporaryFile(int slot);

// Holds the handled signals back from its making to its end. Holds nest.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

}  // namespace tunevault
