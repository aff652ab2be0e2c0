// The terminal's capabilities from its terminfo entry, as ncurses reads the database, and
// unbuffered output to the terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tapefront {

// Loads the entry for `term`; false when the database has none.
bool LoadTerminfo(const char* term);

// A string capability without its "$<...>" delays; empty when the terminal lacks it.
std::string Capability(const char* name);
// A string capability with its parameters filled in; empty when the terminal lacks it.
std::string Parameterised(const char* name, int first, int second = 0);
// A capability-like format of one's own with its parameters filled in.
std::string FillParameters(const std::string& format, int first, int second);
bool Flag(const char* name);
int Number(const char* name);  // -1 when absent

// Writes all of `bytes` to standard output at once, waiting for a terminal that takes them
// slowly; an ending signal meanwhile ends the program.
void WriteOut(std::string_view bytes);
// What to do when a write fails for good, with errno telling why; writes made from there on
// report no failure again.
void OnWriteFailure(std::function<void()> handler);

}  // namespace tapefront
