// The one pointer to the active console.
#include "console/active_console.h"

namespace tapefront {
namespace {

Console* active = nullptr;

}  // namespace

void UseConsole(Console* console) {
  active = console;
}

Console* ActiveConsole() {
  return active;
}

}  // namespace tapefront
