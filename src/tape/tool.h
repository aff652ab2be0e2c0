// Running the tools the companion is built on (mtools, tar, mt) without a shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tapefront::tape {

// The tool `name` on PATH, or a failure that names the Debian package to install.
std::string RequireTool(std::string_view name, std::string_view package);

struct ToolOutput {
  int status = 0;                  // exit status, or 128 + the signal that ended it
  std::vector<std::string> lines;  // what it wrote, standard output and error together
};

// Runs `argv` (argv[0] a file) with standard input from /dev/null and its output read line by
// line, each line also given to `on_line` as it comes; standard output goes to `output_fd`
// instead when that is not negative.
// Once a signal asked us to end, a tool is ended as it starts, unless it `cleans_up`.
ToolOutput RunTool(const std::vector<std::string>& argv, int output_fd = -1,
                   const std::function<void(const std::string&)>& on_line = {},
                   bool cleans_up = false);

// From now on SIGINT, SIGQUIT, SIGTERM and SIGHUP are noted and passed on to the tool that runs,
// so that the caller can clean up before it ends by the signal (see EndingSignal).
void CatchEndingSignals();

// The signal that asked this program to end, or 0.
int EndingSignal();

}  // namespace tapefront::tape
