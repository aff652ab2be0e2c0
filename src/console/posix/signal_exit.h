// Giving the terminal back from a signal handler, where only async-signal-safe calls may be
// made: the bytes and modes are prepared while the program runs, and the give-back never waits
// long for a terminal that does not read.
#pragma once

#include <termios.h>

#include <string_view>

namespace tapefront {

// Keeps what giving the terminal back takes: the shell's modes (null when unknown) and the
// bytes that restore its screen. Called at take-over and whenever the bytes change.
void PrepareGiveBack(const termios* shell_modes, std::string_view bytes);
// The terminal has been given back in the ordinary way; nothing is left to do from a handler.
void ForgetGiveBack();

// Output to the terminal is under way: an ending signal may cut an escape sequence short.
void NoteOutputUnderWay(bool under_way);

// Async-signal-safe: writes the prepared bytes for a moment at most and restores the modes.
void GiveBackFromSignal();
// Async-signal-safe: gives the terminal back and ends the process with `exit_code`.
[[noreturn]] void EndFromSignal(int exit_code);

// The signals whose default action ends the process and that nothing else handles: the
// terminal is given back first, then the default action happens, core dump included.
void InstallFatalSignalHandlers();

}  // namespace tapefront
