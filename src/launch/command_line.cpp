// Finding the program to start on PATH and in the helper folder.
#include "launch/command_line.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tapefront {
namespace {

// The directories of a colon-separated list, an empty entry being the current directory.
std::vector<std::string> Directories(std::string_view path) {
  // The loop also runs when `start` equals the size, so a trailing colon yields its empty last
  // entry. "/bin:" has size 5: the first pass takes "/bin" and sets `start` to 5, the second adds
  // "." and sets it to 6. An empty list therefore gives ".", which SearchPath prevents for an
  // unset PATH.
  std::vector<std::string> directories;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view directory = path.substr(start, end - start);
    directories.emplace_back(directory.empty() ? std::string_view(".") : directory);
    start = end + 1;
  }
  return directories;
}

std::string InFolder(std::string_view directory, std::string_view name) {
  std::string file;
  file.reserve(directory.size() + 1 + name.size());
  file += directory;
  file += '/';
  file += name;
  return file;
}

// An empty reason is how WhyNotExecutable reports success, so the search and the explanation to
// the user rest on the same checks.
bool IsExecutableFile(const std::string& file) {
  return WhyNotExecutable(file).empty();
}

// The first entry of `directory` that is `name` in another case, or empty.
std::string OtherCase(const std::string& directory, std::string_view name) {
  std::string found;
  DIR* folder = opendir(directory.c_str());
  if (folder == nullptr) return found;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view entry_name = entry->d_name;
    // Equal lengths are required first because strncasecmp compares just the first name.size()
    // characters and would otherwise accept a longer entry that merely begins with the name.
    // `name` is a view that need not end in a NUL, hence the bounded comparison.
    if (entry_name.size() == name.size() && entry_name != name &&
        strncasecmp(entry->d_name, name.data(), name.size()) == 0) {
      found = InFolder(directory, entry_name);
      break;
    }
  }
  closedir(folder);
  return found;
}

}  // namespace

std::string SearchPath(std::string_view path) {
  if (!path.empty()) return std::string(path);
  // With no buffer confstr returns the size it needs, including the closing NUL, or 0 when the
  // system has no such value. For "/bin:/usr/bin" that is 14, and the resize below cuts the string
  // back to 13 so that no NUL ends up in the last directory's name.
  const std::size_t size = confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string system_path(size, '\0');
  confstr(_CS_PATH, system_path.data(), size);
  system_path.resize(size - 1);
  return system_path;
}

std::string WhyNotExecutable(const std::string& file) {
  struct stat status {};
  // stat follows symbolic links, so a link is judged by its target and a dangling one is reported
  // as missing. The type is tested before access because a directory usually has its execute bit
  // set and would pass as a program.
  if (stat(file.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(status.st_mode)) return "Not a regular file";
  if (access(file.c_str(), X_OK) != 0) return std::strerror(errno);
  return {};
}

std::string WhyNotStarted(const std::string& file, int error) {
  std::ifstream script(file);
  // Reading the first line fails when the file cannot be opened; the system's words for `error`
  // are then the answer, as they are for a file without "#!".
  std::string line;
  if (std::getline(script, line) && line.starts_with("#!")) {
    std::istringstream words(line.substr(2));
    std::string interpreter;
    // Extraction skips leading blanks and stops at the next one: "#! /bin/sh -e" gives "/bin/sh".
    // A line with nothing after "#!" leaves the name empty, which the condition below excludes.
    words >> interpreter;
    const std::string why = WhyNotExecutable(interpreter);
    if (!interpreter.empty() && !why.empty())
      return "its interpreter line names " + interpreter + ": " + why;
  }
  return std::strerror(error);
}

std::optional<std::string> FindProgram(std::string_view name, std::string_view path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string file(name);
    return IsExecutableFile(file) ? std::optional(file) : std::nullopt;
  }
  // The order of the list decides: a file that is present but not executable does not end the
  // search, and a later directory can still supply the program.
  for (const std::string& directory : Directories(path)) {
    std::string file = InFolder(directory, name);
    if (IsExecutableFile(file)) return file;
  }
  return std::nullopt;
}

std::optional<std::string> HelperFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // The path is normalized as text alone, so "." and ".." parts vanish without the folder having
  // to exist.
  return (executable.parent_path() / TAPEFRONT_HELPER_FOLDER).lexically_normal().string();
}

std::optional<LaunchPlan> PlanThroughInterpreter(std::string_view line, std::string_view comspec,
                                                 std::string_view path) {
  auto program = FindProgram(comspec, path);
  if (!program) return std::nullopt;
  // The line stays one argument, blanks and quotes included, for the interpreter to split. argv[0]
  // is COMSPEC's value as given, while `program` is the file the search found for it.
  return LaunchPlan{*program, {std::string(comspec), "/C", std::string(line)}};
}

std::optional<LaunchPlan> PlanDirect(std::string_view line, std::string_view path,
                                     const std::optional<std::string>& helpers) {
  std::vector<std::string> words = SplitCommandTail(line);
  if (words.empty()) return std::nullopt;
  auto program = FindProgram(words.front(), path);
  // A first word with a slash already names its file, so the helper folder is tried for bare names
  // alone, and after PATH, which lets a program on PATH take precedence over a helper of the same
  // name.
  const bool bare_name = words.front().find('/') == std::string::npos;
  if (!program && bare_name && helpers) program = FindProgram(words.front(), *helpers);
  if (!program) return std::nullopt;
  return LaunchPlan{*program, std::move(words)};
}

std::string ExplainNotFound(std::string_view name, std::string_view path_variable,
                            const std::optional<std::string>& helpers) {
  std::string sentence(name);
  if (name.find('/') != std::string_view::npos) {
    // `sentence` still holds just the name here, so it serves as the file to examine too.
    return sentence + " cannot be started: " + WhyNotExecutable(sentence) + ".";
  }
  const std::string path = SearchPath(path_variable);
  std::vector<std::string> searched = Directories(path);
  sentence += path_variable.empty() ? " was not found in the system's default path " + path
                                    : std::string(" was not found on PATH");
  if (helpers) {
    sentence += " nor in " + *helpers;
    searched.push_back(*helpers);
  }
  // Directories are visited in search order with the helper folder last, and the first near miss
  // ends the loop, so at most one is named. Within a directory the exact name is tried before
  // another case.
  for (const std::string& directory : searched) {
    const std::string file = InFolder(directory, name);
    if (access(file.c_str(), F_OK) == 0) {
      const std::string why = WhyNotExecutable(file);
      sentence += "; " + file;
      sentence +=
          why == std::strerror(EACCES) ? " is not executable" : " cannot be started: " + why;
      break;
    }
    const std::string other_case = OtherCase(directory, name);
    if (!other_case.empty()) {
      sentence += "; " + other_case + " differs only in case";
      break;
    }
  }
  return sentence + ".";
}

}  // namespace tapefront
