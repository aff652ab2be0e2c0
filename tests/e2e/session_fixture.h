// A test with a program session and a scratch directory on its PATH, the keys as a terminal sends
// them and the main screen read back; a failed test prints the screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "terminal_session.h"

namespace tapefront::e2e {

inline const std::string kTab = "\t";
inline const std::string kShiftTab = "\x1b[Z";
inline const std::string kUp = "\x1b[A";
inline const std::string kDown = "\x1b[B";
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\x7f";
inline const std::string kF1 = "\x1bOP";

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::temp_directory_path() /
                ("tapefront-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
  }

  void TearDown() override {
    if (HasFailure() && session) std::cout << session->Dump();
    session.reset();
    std::filesystem::remove_all(directory);
  }

  // Starts tapefront with the scratch directory first on PATH.
  TerminalSession& Start(SessionOptions options = {}) {
    options.environment.emplace("PATH", directory.string() + ":/usr/bin:/bin");
    session = std::make_unique<TerminalSession>(options);
    return *session;
  }

  // A TAPE.EXE of the given shell text, on PATH.
  void Command(const std::string& script) {
    std::ofstream(directory / "TAPE.EXE") << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(directory / "TAPE.EXE", std::filesystem::perms::owner_all);
  }

  // The box drawn in the focus colour, from the colour of its top-left corner.
  std::string FocusedBox() const {
    const std::pair<const char*, std::pair<int, int>> corners[] = {
        {"drive", {9, 7}}, {"label", {9, 26}}, {"start", {15, 30}}, {"exit", {15, 55}}};
    std::string focused;
    for (const auto& [name, at] : corners) {
      if (session->At(at.first, at.second).color != 12) continue;
      if (!focused.empty()) focused += '+';
      focused += name;
    }
    return focused;
  }

  // Waits until the main screen stands again after a backup.
  bool MainScreenBack() {
    const bool back = session->WaitUntil(
        [&] { return session->Text(3, 10, 17) == "Wexmoor-" && FocusedBox() == "drive"; });
    session->WaitQuiet();
    return back;
  }

  std::filesystem::path directory;
  std::unique_ptr<TerminalSession> session;
};

}  // namespace tapefront::e2e
