// Routes fatal failures to the active console, which reports them on the screen.
#include "console/fatal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "console/console.h"

namespace tapefront {
namespace {

// Held back so that the report itself still finds memory once the heap is exhausted.
char* memory_reserve = nullptr;
bool failing = false;
// Kept without allocating: the report must work when memory has run out.
char detail[512] = "";

void ReportOutOfMemory() {
  delete[] memory_reserve;
  memory_reserve = nullptr;
  std::set_new_handler(nullptr);
  Fatal(kOutOfMemory, "memory allocation");
}

}  // namespace

void Fatal(std::string_view message, std::string_view place) {
  Console* console = ActiveConsole();
  if (console != nullptr && !failing) {
    // A failure while reporting one must not report again; a test console may unwind instead.
    struct Reporting {
      Reporting() { failing = true; }
      ~Reporting() { failing = false; }
    } reporting;
    console->Fail(message, place);
  }
  std::string line = std::string(message) + " in " + std::string(place) + "\n";
  if (detail[0] != '\0') line.append(detail).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

void Fatal(std::string_view message, std::string_view place, std::string_view what) {
  const std::size_t length = std::min(what.size(), sizeof detail - 1);
  what.copy(detail, length);
  detail[length] = '\0';
  Fatal(message, place);
}

std::string_view FatalDetail() {
  return detail;
}

void InstallOutOfMemoryReport() {
  memory_reserve = new char[64 * 1024];
  std::set_new_handler(ReportOutOfMemory);
}

}  // namespace tapefront
