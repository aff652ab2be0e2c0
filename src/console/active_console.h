// The console the console operations and the fatal report act on. main makes the platform's
// console the active one once it is open; a test's in-memory console is active while it lives.
#pragma once

namespace tapefront {

class Console;

void UseConsole(Console* console);
// The active console, or nullptr before there is one.
Console* ActiveConsole();

}  // namespace tapefront
