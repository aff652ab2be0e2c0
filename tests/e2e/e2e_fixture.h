// A test of the whole program with the fake TAPE.EXE on PATH, logging what it receives, and the
// label field read back from the screen.
#pragma once

#include <filesystem>
#include <string>

#include "session_fixture.h"

namespace tapefront::e2e {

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

  // The label field.
  std::string Field() const { return session->Text(11, 28, 67); }

  std::string log;
};

}  // namespace tapefront::e2e
