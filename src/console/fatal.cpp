// Routes fatal failures to the active console, which reports them on the screen.
#include "console/fatal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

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
  // In pieces: there may be no memory left for a line.
  for (std::string_view piece : {message, std::string_view(" in "), place, std::string_view("\n")})
    std::fwrite(piece.data(), 1, piece.size(), stderr);
  if (detail[0] != '\0') {
    std::fputs(detail, stderr);
    std::fputs("\n", stderr);
  }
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
  std::set_new_handler(ReportOutOfMemory);  // first: the reserve itself may not be there
  memory_reserve = new char[64 * 1024];
}

}  // namespace tapefront
