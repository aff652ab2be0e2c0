// Ctrl-C and Ctrl-Break while TAPE.EXE works: noted instead of ending the process at once, so
// that a backup cut short is undone as a failed one is, and the tape is left as it was.
#pragma once

namespace tapefront::tape::windows {

// From now on the console's Ctrl-C, Ctrl-Break and close events are noted.
void CatchInterruption();
bool Interrupted();
// Throws the failure "The backup was interrupted" once Ctrl-C was pressed.
void StopIfInterrupted();

// The exit code of a program ended by Ctrl-C, as cmd.exe and tapefront know it.
inline constexpr unsigned long kInterruptedExit = 0xC000013AUL;

}  // namespace tapefront::tape::windows
