// A test of the whole program with the fake TAPE.EXE on PATH, the keys as a terminal sends them,
// and the boxes read back from the screen.
#pragma once

#include <filesystem>
#include <string>

#include "session_fixture.h"

namespace tapefront::e2e {

inline const std::string kTab = "\t";
inline const std::string kShiftTab = "\x1b[Z";
inline const std::string kUp = "\x1b[A";
inline const std::string kDown = "\x1b[B";
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\x7f";
inline const std::string kF1 = "\x1bOP";

class EndToEndTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    std::filesystem::copy_file(FAKE_INTERPRETER, directory / "TAPE.EXE",
                               std::filesystem::copy_options::overwrite_existing);
    log = (directory / "log").string();
  }

  // Starts tapefront with the fake TAPE.EXE on PATH, logging what it receives.
  TerminalSession& Start(SessionOptions options = {}) {
    options.environment.emplace("FAKE_LOG", log);
    return SessionTest::Start(options);
  }

  // The box drawn in the focus colour, from the colour of its top-left corner.
  std::string FocusedBox() const {
    const std::pair<const char*, std::pair<int, int>> corners[] = {
        {"drive", {9, 7}}, {"label", {9, 26}}, {"start", {15, 30}}, {"exit", {15, 55}}};
    std::string focused;
    for (const auto& [name, at] : corners) {
      if (session->At(at.first, at.second).color == 12)
        focused += focused.empty() ? name : "+" + std::string(name);
    }
    return focused;
  }

  std::string Field() const { return session->Text(11, 28, 67); }

  // Waits until the main screen stands again after a backup.
  bool MainScreenBack() {
    const bool back = session->WaitUntil(
        [&] { return session->Text(3, 10, 17) == "Wexmoor-" && FocusedBox() == "drive"; });
    session->WaitQuiet();
    return back;
  }

  std::string log;
};

}  // namespace tapefront::e2e
