// The console the console operations and the fatal report act on: the platform's, from the
// moment it opens (OpenPlatformConsole); a test's in-memory console while it lives.
#pragma once

namespace tapefront {

class Console;

void UseConsole(Console* console);
// The active console, or nullptr before there is one.
Console* ActiveConsole();

}  // namespace tapefront
