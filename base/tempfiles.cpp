#include "base/tempfiles.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tunevault {
namespace {

// Two saves at once (compare writes both sides) is the most the programs do;
// the rest is room for saves from other threads.
constexpr int kSlots = 16;

// Plain atomic pointers: the handler may run on any thread at any moment,
// and lock-free loads are safe there.
std::atomic<const char*> slots[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// How many holds there are (the low byte) and the signal noted meanwhile
// (the bits above it, 0 for none), in one word that the handler and the
// holders change only by compare-and-swap, so that a signal is never noted
// after the last hold has ended and looked.
constexpr unsigned kHoldMask = 0xff;
constexpr int kSignalShift = 8;
std::atomic<unsigned> held{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

// Removes the temporary files and ends the program by the signal.
void RemoveAndEndBy(int signal) {
  for (std::atomic<const char*>& slot : slots)
    if (const char* path = slot.load()) unlink(path);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigaction(signal, &defaults, nullptr);
  // In its handler the signal is blocked: raised now, it is delivered with
  // the default action the moment the handler returns; after a hold, at once.
  raise(signal);
}

extern "C" void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  for (unsigned state = held.load(); (state & kHoldMask) != 0;) {
    if (held.compare_exchange_weak(state, (state & kHoldMask) | (static_cast<unsigned>(signal) << kSignalShift))) {
      errno = savedErrno;
      return;
    }
  }
  RemoveAndEndBy(signal);
  errno = savedErrno;
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  for (const int signal : kSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction handler {};
    handler.sa_handler = RemoveAndEnd;
    // The other signals wait until the files are gone.
    sigemptyset(&handler.sa_mask);
    for (const int other : kSignals) sigaddset(&handler.sa_mask, other);
    sigaction(signal, &handler, nullptr);
  }
}

int RegisterTemporaryFile(const char* path) {
  for (int i = 0; i < kSlots; ++i) {
    const char* empty = nullptr;
    if (slots[i].compare_exchange_strong(empty, path)) return i;
  }
  return -1;
}

void WithdrawTemporaryFile(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].store(nullptr);
}

HeldSignals::HeldSignals() { held.fetch_add(1); }

HeldSignals::~HeldSignals() {
  unsigned state = held.load();
  unsigned next;
  do next = (state & kHoldMask) == 1 ? 0 : state - 1;
  while (!held.compare_exchange_weak(state, next));
  // The last hold ends: a signal noted meanwhile takes effect now.
  if ((state & kHoldMask) == 1 && (state >> kSignalShift) != 0) RemoveAndEndBy(static_cast<int>(state >> kSignalShift));
}

}  // namespace tunevault
