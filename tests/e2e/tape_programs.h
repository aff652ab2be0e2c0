// Running the companion and the tools around it in the tape tests: a program without a shell
// and its output, and messages compared word by word, as they are wrapped for the screen.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace tapefront::e2e {

struct Ran {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs a program without a shell, with no terminal to read from (TAPE.EXE would wait for Enter
// on one); `file_size_limit` caps what it may write, if not zero.
inline Ran RunProgram(const std::vector<std::string>& command, rlim_t file_size_limit = 0) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    if (file_size_limit != 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
      const rlimit limit{file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  Ran ran;
  char buffer[4096];
  for (ssize_t count; (count = read(fds[0], buffer, sizeof buffer)) > 0;)
    ran.output.append(buffer, static_cast<std::size_t>(count));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ran;
}

// `text` with each run of blanks and line ends as one blank: messages are wrapped at words.
inline std::string Words(const std::string& text) {
  std::string words;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!words.empty() && words.back() != ' ')) words += blank ? ' ' : c;
  }
  return words;
}

inline bool Says(const std::string& output, const std::string& text) {
  return Words(output).find(Words(text)) != std::string::npos;
}

}  // namespace tapefront::e2e
