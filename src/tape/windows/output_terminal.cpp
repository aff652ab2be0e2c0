// A Windows console shows no progress line: it would need the virtual-terminal sequences the
// line is redrawn with, which a console does not take by default. The lines printed are all.
#include "tape/output_terminal.h"

namespace tapefront::tape {

bool ProgressLineShown() {
  return false;
}

int StandardOutputColumns() {
  return 80;
}

void StartQuietly(const std::function<void()>& start) {
  start();  // Ctrl-C comes as a console event on a thread of its own, not as a signal
}

}  // namespace tapefront::tape
