// Where the progress line goes: whether standard output is a terminal that shows it, and how
// wide. Each platform's build has its own definition.
#pragma once

#include <functional>

namespace tapefront::tape {

bool ProgressLineShown();
int StandardOutputColumns();  // 80 when it cannot be told

// Runs `start`, which starts a thread, so that the thread takes none of the signals meant to
// end the program's main thread.
void StartQuietly(const std::function<void()>& start);

}  // namespace tapefront::tape
