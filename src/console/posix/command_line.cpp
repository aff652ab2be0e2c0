// Finding the program to start on PATH.
#include "console/posix/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tapefront {

// Turns a command line into a file to start and its argv, or nullopt when no such file is found.
// Both planners resolve their program through FindProgram, which tests candidates with
// IsExecutableFile. The interpreter gets the line as one unsplit argument, while the direct plan
// splits it into words first.
bool IsExecutableFile(const std::string& file) {
  struct stat status {};
  return stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(file.c_str(), X_OK) == 0;
}

std::optional<std::string> FindProgram(std::string_view name, std::string_view path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string file(name);
    return IsExecutableFile(file) ? std::optional(file) : std::nullopt;
  }
  std::size_t start = 0;
  // With `<=` the empty entry after a trailing colon is visited too: for "/bin:" start becomes 5,
  // the size, and "." is tried last.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    std::string directory(path.substr(start, end - start));
    if (directory.empty()) directory = ".";  // an empty PATH entry is the current directory
    std::string file = std::move(directory);
    file.append("/").append(name);
    if (IsExecutableFile(file)) return file;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<LaunchPlan> PlanThroughInterpreter(std::string_view line, std::string_view comspec,
                                                 std::string_view path) {
  auto program = FindProgram(comspec, path);
  if (!program) return std::nullopt;
  return LaunchPlan{*program, {std::string(comspec), "/C", std::string(line)}};
}

std::optional<LaunchPlan> PlanDirect(std::string_view line, std::string_view path) {
  std::vector<std::string> words = SplitCommandTail(line);
  if (words.empty()) return std::nullopt;
  auto program = FindProgram(words.front(), path);
  if (!program) return std::nullopt;
  // argv[0] stays the word as typed; only `program` holds the path that was found.
  return LaunchPlan{*program, std::move(words)};
}

}  // namespace tapefront
