// Starting a tool with its output on a pipe, and passing it the signals that end us.
#include "tape/tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "launch/command_line.h"
#include "launch/spawn.h"
#include "tape/failure.h"

namespace tapefront::tape {
namespace {

volatile sig_atomic_t running_tool = 0;
volatile sig_atomic_t ending_signal = 0;

// A signal that asks us to end is passed on to the tool, so that it ends and we clean up after it
// and then end by the same signal. Ctrl-C from a terminal reaches the tool by itself as well.
extern "C" void PassOn(int signal_number) {
  if (ending_signal == 0) ending_signal = signal_number;
  if (running_tool > 0) kill(static_cast<pid_t>(running_tool), signal_number);
}

void ReadLines(int fd, ToolOutput& output, const std::function<void(const std::string&)>& on_line) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      output.lines.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
      if (on_line) on_line(output.lines.back());
    }
  }
  if (!pending.empty()) {
    output.lines.push_back(pending);
    if (on_line) on_line(output.lines.back());
  }
}

}  // namespace

std::string RequireTool(std::string_view name, std::string_view package) {
  const char* path = std::getenv("PATH");
  auto found = FindProgram(name, SearchPath(path != nullptr ? path : ""));
  if (!found) {
    throw Failure{std::string(name) + " was not found on PATH: install the " +
                  std::string(package) + " package (apt-get install " + std::string(package) +
                  ")."};
  }
  return *found;
}

ToolOutput RunTool(const std::vector<std::string>& argv, int output_fd,
                   const std::function<void(const std::string&)>& on_line, bool cleans_up) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw Failure{std::string("pipe: ") + std::strerror(errno)};
  // The tool goes by its own name, as from a shell: its messages then start with "tar: ".
  std::vector<std::string> arguments = argv;
  arguments.front() = argv.front().substr(argv.front().rfind('/') + 1);
  const Spawned spawned = Spawn(argv.front(), arguments,
                                {.signals = StartSignals::kEndingDefault,
                                 .input_file = "/dev/null",
                                 .output_fd = output_fd >= 0 ? output_fd : pipe_fds[1],
                                 .error_fd = pipe_fds[1]});
  close(pipe_fds[1]);
  if (spawned.error != 0) {
    close(pipe_fds[0]);
    throw Failure{argv.front() + " cannot be started: " + std::strerror(spawned.error)};
  }
  const pid_t child = spawned.pid;
  ToolOutput output;
  running_tool = child;
  if (ending_signal != 0 && !cleans_up) kill(child, ending_signal);
  ReadLines(pipe_fds[0], output, on_line);
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  running_tool = 0;
  output.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return output;
}

void CatchEndingSignals() {
  struct sigaction pass_on {};
  pass_on.sa_handler = PassOn;
  pass_on.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
    sigaction(signal_number, &pass_on, nullptr);
}

int EndingSignal() {
  return ending_signal;
}

}  // namespace tapefront::tape
