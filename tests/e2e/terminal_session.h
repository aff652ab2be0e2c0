// Runs the real tapefront binary in a pseudo-terminal and reads its screen back through libvterm,
// a terminal emulator library, as a user's terminal would show it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tapefront::e2e {

// One cell as the terminal shows it. `color`/`background` are DOS colour numbers (bright
// foregrounds 8-15 also when the terminal shows them as bold on 8 colours); -1 for default.
struct ShownCell {
  char32_t glyph = U' ';
  int color = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

struct SessionOptions {
  std::vector<std::string> command;  // the program and its arguments; tapefront when empty
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  std::map<std::string, std::string> environment;  // set on top of the harness's own
  std::vector<std::string> unset;                  // removed from the environment
  std::vector<std::string> arguments;
  int rows = 25;
  int columns = 80;
  std::string shell_screen = "shell$ ";  // what the terminal shows before the program starts
  // The program leads the terminal's session itself (as under `xterm -e`), with no shell above.
  bool session_leader = false;
  bool size_unknown = false;     // the terminal reports a size of 0x0
  bool alternate_screen = true;  // false: it ignores switches to its alternate screen
  // The command is a tracer that runs the program as its child: the child's state is watched.
  bool traced = false;
  std::vector<std::pair<int, rlim_t>> limits;  // resource limits the program starts with
};

class TerminalSession {
 public:
  explicit TerminalSession(const SessionOptions& options = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Sends bytes as the terminal sends typed keys, then waits until the program is idle.
  void Send(const std::string& bytes);
  // A cursor key ('A' up, 'B' down, 'C' right, 'D' left) as the terminal sends it in the cursor
  // key mode the program last chose.
  std::string CursorKey(char direction) const;
  // Whether the program last told the terminal to turn the private mode `mode` on
  // ("ESC [ ? mode h").
  bool ModeOn(const std::string& mode) const;
  // Sends bytes without waiting for the program; any amount, reading its output meanwhile.
  void SendWithoutWaiting(const std::string& bytes);

  // Waits until the program sleeps in its key wait and its output has been quiet for a while.
  void WaitQuiet();
  // Waits until `condition` holds on the screen, or the time runs out; says which.
  template <typename Condition>
  bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Waits for the program to end and returns its exit status (or 128 + signal); -1 when it did
  // not end by itself within `limit`.
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // The same without reading the terminal meanwhile, as a terminal that has stalled.
  int WaitWithoutReading(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Closes the terminal, as when its window is closed.
  void Close();
  // Shows `bytes` on the terminal as a shell would write them once the program has ended.
  void ShowAsShell(const std::string& bytes);
  bool Running();
  pid_t pid() const { return pid_; }
  char ProcessState() const;
  pid_t Watched() const;  // the program itself: pid(), or its tracer's child
  bool InPoll() const;    // asleep waiting for input, as in a key wait
  int master() const { return master_; }

  void Resize(int rows, int columns);
  // The terminal's modes as the program has set them.
  termios Modes() const;

  ShownCell At(int row, int column) const;                        // 1-based
  std::string Text(int row, int first = 1, int last = 80) const;  // UTF-8
  // The DOS foreground of each cell as one hex digit.
  std::string Colors(int row, int first, int last) const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreen() const { return alt_screen_; }
  int Bells() const { return bells_; }
  const std::string& Output() const { return output_; }
  using Clock = std::chrono::steady_clock;
  Clock::time_point Started() const { return started_; }
  Clock::time_point Executed() const { return executed_; }  // when the program was exec'd
  Clock::time_point LastOutput() const { return last_output_; }

  // The screen as text with row numbers, and a map of foreground colours, for failure messages.
  std::string Dump() const;

 private:
  // Reads what the program wrote, waiting up to `timeout_ms`; false once nothing came.
  bool Pump(int timeout_ms);
  [[noreturn]] static void RunAsShell(const SessionOptions& options, int pid_pipe);
  [[noreturn]] static void ExecProgram(const SessionOptions& options, int pid_pipe);
  int Ended();  // the exit status once the program has ended, ending it when it has not

  static void OnOutput(const char* bytes, std::size_t length, void* user);

 public:
  // libvterm's callbacks.
  static int OnTermPropThunk(int prop, void* value, void* user);
  static int OnBellThunk(void* user);

 private:
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;    // the program
  pid_t shell_ = -1;  // the session leader that started it
  bool traced_ = false;
  bool utf8_ = false;
  std::string held_back_;  // the start of a character whose end has not been read yet
  std::optional<int> status_;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  int bells_ = 0;
  int rows_;
  int columns_;
  std::string output_;
  struct ExecReport {
    pid_t pid;
    Clock::rep exec_time;
  };
  Clock::time_point started_;
  Clock::time_point executed_;
  Clock::time_point last_output_;
};

template <typename Condition>
bool TerminalSession::WaitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!Pump(20) && !Running()) return condition();
  }
  return true;
}

}  // namespace tapefront::e2e
