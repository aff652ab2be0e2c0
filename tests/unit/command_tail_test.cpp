// The backup line split into words as DOS start-up code splits a command tail.
#include "launch/command_tail.h"

#include <gtest/gtest.h>

namespace tapefront {
namespace {

using Words = std::vector<std::string>;

TEST(CommandLineTest, SplitsLikeADosCommandTail) {
  const std::pair<const char*, Words> cases[] = {
      {R"(TAPE.EXE BACKUP A:\*.* /s/a/T="")", {"TAPE.EXE", "BACKUP", R"(A:\*.*)", "/s/a/T="}},
      {R"(TAPE.EXE BACKUP B:\*.* /s/a/T="my disk 1")",
       {"TAPE.EXE", "BACKUP", R"(B:\*.*)", "/s/a/T=my disk 1"}},
      {R"(x /T="$(touch y); `id` & a\")", {"x", R"(/T=$(touch y); `id` & a\)"}},
      {"  a\t b  ", {"a", "b"}},
      {R"("" a)", {"", "a"}},
      {"", {}},
  };
  for (const auto& [line, words] : cases) EXPECT_EQ(SplitCommandTail(line), words) << line;
}

}  // namespace
}  // namespace tapefront
