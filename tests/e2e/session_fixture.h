// A test with a program session and a scratch directory on its PATH; a failed test prints the
// screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "terminal_session.h"

namespace tapefront::e2e {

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

  std::filesystem::path directory;
  std::unique_ptr<TerminalSession> session;
};

}  // namespace tapefront::e2e
