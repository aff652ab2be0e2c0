// Routes fatal failures to the active console, which reports them on the screen.
#include "console/fatal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/active_console.h"
#include "console/console_interface.h"

namespace tapefront {
namespace {

// Held back so that the report itself still finds memory once the heap is exhausted.
char* memory_reserve = nullptr;
bool failing = false;
// Kept without allocating: the report must work when memory has run out.
char detail[512] = "";

// The copy for standard error in pieces, so that it is written without memory where there is none.
std::array<std::string_view, 8> CopyPieces(std::string_view message, std::string_view place) {
  const std::string_view what = detail;
  const std::string_view prefix = "tapefront: ";
  return {prefix, message,
          " in ", place,
          "\n",   what.empty() ? "" : prefix,
          what,   what.empty() ? "" : "\n"};
}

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
  for (std::string_view piece : CopyPieces(message, place))
    std::fwrite(piece.data(), 1, piece.size(), stderr);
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

std::string FatalCopy(std::string_view message, std::string_view place) {
  std::string copy;
  for (std::string_view piece : CopyPieces(message, place)) copy += piece;
  return copy;
}

void InstallOutOfMemoryReport() {
  std::set_new_handler(ReportOutOfMemory);  // first: the reserve itself may not be there
  memory_reserve = new char[64 * 1024];
}

}  // namespace tapefront
