#include "tape/windows/interruption.h"

#include <atomic>

#include "console/windows/win32.h"
#include "tape/failure.h"

namespace tapefront::tape::windows {
namespace {

std::atomic<bool> interrupted{false};

// Runs on a thread of its own; the work notices the flag at its next read or write.
BOOL WINAPI Note(DWORD) {
  interrupted = true;
  return TRUE;
}

}  // namespace

void CatchInterruption() {
  SetConsoleCtrlHandler(Note, TRUE);
}

bool Interrupted() {
  return interrupted;
}

void StopIfInterrupted() {
  if (interrupted) throw Failure{"The backup was interrupted"};
}

}  // namespace tapefront::tape::windows
