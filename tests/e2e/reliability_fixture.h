// The reliability tests' fixture: the modes of a fresh terminal, the screen as text and colours,
// process groups looked for, and the backup started from the first screen.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "session_fixture.h"

namespace tapefront::e2e {

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

inline std::string Screen(const TerminalSession& session) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += session.Text(row) + session.Colors(row, 1, 80) + "\n";
  return text;
}

// Whether a process of the process group `group` still runs (one that ended and waits to be
// reaped by init does not count).
inline bool GroupRuns(pid_t group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) continue;
    char state = 0;
    int parent = 0, process_group = 0;
    std::istringstream(text.substr(end_of_name + 2)) >> state >> parent >> process_group;
    if (process_group == group && state != 'Z') return true;
  }
  return false;
}

// Whether the process group `group` is gone within a moment.
inline bool GroupGone(pid_t group) {
  for (int tries = 0; tries < 100 && GroupRuns(group); ++tries) usleep(10000);
  return !GroupRuns(group);
}

class ReliabilityTest : public SessionTest {
 protected:
  // Starts the backup from the first screen and waits until the command has written `marker`.
  ::testing::AssertionResult StartBackup(TerminalSession& s, const std::string& marker) {
    s.Send("\t\t");
    s.SendWithoutWaiting("\r");
    if (s.WaitUntil([&] { return s.Text(1).find(marker) != std::string::npos; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the command never wrote " << marker;
  }

  // Modes of a pseudo-terminal before any program touched it.
  static termios FreshModes() {
    TerminalSession fresh([] {
      SessionOptions options;
      options.term = "dumb";  // refused at once, before the terminal is touched
      return options;
    }());
    fresh.Wait();
    return fresh.Modes();
  }
};

}  // namespace tapefront::e2e
