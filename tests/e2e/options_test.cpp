// The command line: --help and --version answer without touching the terminal; anything else
// is refused with exit code 2.
#include <gtest/gtest.h>

#include "terminal_session.h"

namespace tapefront::e2e {
namespace {

// Runs the program once per case, each in a session of its own, and checks its exit code, a piece
// of the text it must print and the absence of escape bytes. Wait comes before Output is read, so
// that a program that has ended is judged.
struct OptionCase {
  std::vector<std::string> arguments;
  int exit_code;
  std::string says;
};

TEST(OptionsTest, AnswersWithoutTouchingTheTerminal) {
  const OptionCase cases[] = {
      {{"--help"}, 0, "Usage: tapefront [-h | --help | --version]"},
      {{"-h"}, 0, "Usage: tapefront [-h | --help | --version]"},
      {{"--version"}, 0, "tapefront " TAPEFRONT_VERSION},
      {{"--frobnicate"}, 2, "tapefront: unexpected argument '--frobnicate'"},
      {{"--help", "extra"}, 2, "Try 'tapefront --help'."},
      {{"A:"}, 2, "unexpected argument 'A:'"},
  };
  for (const auto& c : cases) {
    SessionOptions options;
    options.arguments = c.arguments;
    TerminalSession session(options);
    EXPECT_EQ(session.Wait(), c.exit_code) << c.arguments[0];
    // The text is searched for, not compared, so a case may give just the telling part, as 'A:'
    // does.
    EXPECT_NE(session.Output().find(c.says), std::string::npos) << session.Output();
    EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << c.arguments[0];
  }
}

}  // namespace
}  // namespace tapefront::e2e
