// Spawn: the signal state a program starts with, its standard streams, and a failure to start.
#include "launch/spawn.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>

namespace tapefront {
namespace {

// What `argv` wrote on the pipe given as its output and error, and its exit status.
struct Outcome {
  std::string output;
  int status = -1;
};

Outcome SpawnOnPipe(const std::vector<std::string>& argv, SpawnOptions options) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  options.output_fd = options.error_fd = fds[1];
  const Spawned spawned = Spawn(argv.front(), argv, options);
  close(fds[1]);
  Outcome run;
  EXPECT_EQ(spawned.error, 0) << argv.front();
  char buffer[4096];
  for (ssize_t count; (count = read(fds[0], buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, static_cast<std::size_t>(count));
  close(fds[0]);
  if (spawned.error == 0) waitpid(spawned.pid, &run.status, 0);
  return run;
}

// A signal mask from /proc/<pid>/status ("SigIgn:\t0000000000000002").
std::uint64_t Mask(const std::string& status, const std::string& field) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(field + ":"))
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  }
  ADD_FAILURE() << field << " missing";
  return 0;
}

constexpr std::uint64_t Bit(int signal_number) {
  return std::uint64_t{1} << (signal_number - 1);
}

// The starter ignores SIGINT and SIGUSR1 and blocks SIGUSR2, as a program started from a shell
// in the background or one that waits for a command may.
TEST(SpawnTest, TheSignalsAProgramStartsWith) {
  struct sigaction ignore {
  }, previous_int{}, previous_usr1{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous_int);
  sigaction(SIGUSR1, &ignore, &previous_usr1);
  sigset_t blocked, previous_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  sigprocmask(SIG_BLOCK, &blocked, &previous_mask);

  struct Case {
    StartSignals signals;
    std::uint64_t ignored, blocked;
  };
  const Case cases[] = {
      {StartSignals::kAllDefault, 0, 0},
      {StartSignals::kEndingDefault, Bit(SIGUSR1), Bit(SIGUSR2)},
  };
  for (const auto& [signals, ignored, blocked_then] : cases) {
    const Outcome run = SpawnOnPipe({"/bin/cat", "/proc/self/status"}, {.signals = signals});
    EXPECT_EQ(Mask(run.output, "SigIgn") & (Bit(SIGINT) | Bit(SIGUSR1)), ignored);
    EXPECT_EQ(Mask(run.output, "SigBlk") & Bit(SIGUSR2), blocked_then);
  }

  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGUSR1, &previous_usr1, nullptr);
}

TEST(SpawnTest, StandardStreamsWhereTheOptionsSay) {
  // Input from the file named; output and error on the pipe.
  const Outcome run = SpawnOnPipe({"/bin/sh", "-c", "cat; echo out; echo error >&2; exit 3"},
                                  {.input_file = "/dev/null"});
  EXPECT_EQ(run.output, "out\nerror\n");
  EXPECT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 3);
}

TEST(SpawnTest, AProgramThatCannotStartSaysWhy) {
  EXPECT_EQ(Spawn("/no/such/program", {"program"}).error, ENOENT);
}

}  // namespace
}  // namespace tapefront
