// The pseudo-terminal session: forkpty, the libvterm screen, idle detection and cell read-back.
#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "console/utf8.h"

namespace tapefront::e2e {
namespace {

// Starts a program on a pseudo-terminal, feeds what it writes to a libvterm screen and reads that
// screen back cell by cell. The constructor forks, learns the program's pid and start time over a
// pipe, then waits for it to go idle. Program output passes through Pump, which fills output_ and
// the screen, so both catch up only while some method pumps. Running and Ended reap shell_ and
// keep the result in status_, which later calls reuse.
constexpr int kQuietMs = 40;
constexpr auto kIdleLimit = std::chrono::seconds(5);

// ANSI keeps red in bit 0 and blue in bit 2, DOS the other way round, so the table swaps those
// bits: 1 becomes 4, 3 becomes 6, while 2 and 5 stay.
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int DosColor(const VTermColor& color, bool bold, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  // An RGB colour or a palette entry above 15 has no DOS number and gives -1, just as the default
  // does.
  if (!VTERM_COLOR_IS_INDEXED(&color) || color.indexed.idx > 15) return -1;
  const int index = color.indexed.idx;
  // Index 9, for example, looks up 9 & 7 = 1, which gives 4, and adds the bright bit back: 12.
  int dos = kDosOfAnsi[index & 7] + (index & 8);
  // The test for index < 8 keeps a colour that is already bright from gaining 8 twice and leaving
  // the range 0-15.
  if (foreground && bold && index < 8) dos += 8;  // eight-colour terminals show bright as bold
  return foreground ? dos : dos & 7;
}

// libvterm finds the handlers by position, so the null entries must stay to keep the property and
// bell handlers in their slots.
const VTermScreenCallbacks kCallbacks = {
    nullptr,
    nullptr,
    nullptr,
    [](VTermProp prop, VTermValue* value, void* user) {
      return TerminalSession::OnTermPropThunk(static_cast<int>(prop), value, user);
    },
    [](void* user) { return TerminalSession::OnBellThunk(user); },
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

int TerminalSession::OnTermPropThunk(int prop, void* value, void* user) {
  auto* session = static_cast<TerminalSession*>(user);
  const auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) session->cursor_visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) session->alt_screen_ = v->boolean != 0;
  return 1;
}

int TerminalSession::OnBellThunk(void* user) {
  ++static_cast<TerminalSession*>(user)->bells_;
  return 1;
}

void TerminalSession::OnOutput(const char* bytes, std::size_t length, void* user) {
  // The terminal's answers (a cursor position report) go back to the program.
  auto* session = static_cast<TerminalSession*>(user);
  [[maybe_unused]] auto written = write(session->master_, bytes, length);
}

TerminalSession::TerminalSession(const SessionOptions& options)
    : traced_(options.traced), rows_(options.rows), columns_(options.columns) {
  vterm_ = vterm_new(rows_, columns_);
  utf8_ = options.locale.find("UTF-8") != std::string::npos ||
          options.locale.find("utf8") != std::string::npos;
  vterm_set_utf8(vterm_, utf8_);
  vterm_output_set_callback(vterm_, OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, options.alternate_screen ? 1 : 0);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // The reset clears the screen, so it has to come before shell_screen is written.
  vterm_screen_reset(screen_, 1);
  // This goes straight to libvterm, so the text shows on the screen but is not in output_.
  vterm_input_write(vterm_, options.shell_screen.data(), options.shell_screen.size());

  winsize size{static_cast<unsigned short>(rows_), static_cast<unsigned short>(columns_), 0, 0};
  // Only the kernel's idea of the size becomes 0x0; libvterm keeps rows_ by columns_.
  if (options.size_unknown) size = winsize{};
  int pid_pipe[2];
  if (pipe(pid_pipe) != 0) std::abort();
  started_ = last_output_ = Clock::now();
  shell_ = forkpty(&master_, nullptr, nullptr, &size);
  if (shell_ == 0) {
    close(pid_pipe[0]);
    // ExecProgram does not return, so here the program is the forkpty child itself and pid_ equals
    // shell_.
    if (options.session_leader) ExecProgram(options, pid_pipe[1]);
    RunAsShell(options, pid_pipe[1]);
  }
  // While the parent held its own write end, the read below could never see end of file if the
  // child died without reporting.
  close(pid_pipe[1]);
  ExecReport start{};
  if (read(pid_pipe[0], &start, sizeof start) == sizeof start) {
    pid_ = start.pid;
    // The steady clock is shared by processes on one machine, so the child's raw count can be
    // compared with started_.
    executed_ = Clock::time_point(Clock::duration(start.exec_time));
  } else {
    pid_ = shell_;
    executed_ = started_;
  }
  close(pid_pipe[0]);
  // Without O_NONBLOCK, a large send could block here while the program blocks on its own unread
  // output.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  WaitQuiet();
}

// The session leader acts as a job-control shell would: the program runs in a process group of
// its own in the foreground, so that it can be stopped and continued. It outlives a hang-up, so
// that the program's own exit status is what the test sees.
void TerminalSession::RunAsShell(const SessionOptions& options, int pid_pipe) {
  const pid_t program = fork();
  if (program == 0) {
    // Parent and child both call setpgid, so the group exists whichever of them runs first.
    setpgid(0, 0);
    // Taking the foreground from a background group raises SIGTTOU, which would stop the program.
    // The default is restored afterwards because an ignored signal stays ignored across exec.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    ExecProgram(options, pid_pipe);
  }
  signal(SIGHUP, SIG_IGN);
  setpgid(program, program);
  close(pid_pipe);
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal becomes an ordinary exit status, e.g. SIGKILL (9) gives 137, so the harness
  // learns of it from shell_ alone.
  _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
}

void TerminalSession::ExecProgram(const SessionOptions& options, int pid_pipe) {
  setenv("TERM", options.term.c_str(), 1);
  setenv("LANG", options.locale.c_str(), 1);
  setenv("LC_ALL", options.locale.c_str(), 1);
  unsetenv("COMSPEC");
  unsetenv("NO_COLOR");
  // Coming after the fixed settings, a test's own values override them, COMSPEC included; names in
  // options.unset are removed last and win over both.
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  for (const auto& name : options.unset) unsetenv(name.c_str());
  for (const auto& [resource, limit] : options.limits) {
    const rlimit both{limit, limit};
    setrlimit(resource, &both);
  }
  std::vector<std::string> command = options.command;
  if (command.empty()) command.push_back(TAPEFRONT_BINARY);
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of command, so command must not change from here on.
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The program tells the harness who it is and when it was started, just before the exec.
  const ExecReport start{getpid(), Clock::now().time_since_epoch().count()};
  [[maybe_unused]] auto told = write(pid_pipe, &start, sizeof start);
  close(pid_pipe);
  execvp(argv[0], argv.data());
  _exit(127);
}

TerminalSession::~TerminalSession() {
  if (Running()) {
    // The program may be in a process group of its own, so both are killed by pid; Wait then reaps
    // shell_.
    kill(pid_, SIGKILL);
    kill(shell_, SIGKILL);
    Wait();
  }
  if (master_ >= 0) close(master_);
  vterm_free(vterm_);
}

namespace {

// The number of bytes at the end of `bytes` that begin a UTF-8 character without ending it.
std::size_t IncompleteUtf8Tail(const std::string& bytes) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool TerminalSession::Pump(int timeout_ms) {
  pollfd input{master_, POLLIN, 0};
  // After Close, master_ is -1, which poll ignores: the call just sleeps out its timeout, so Wait
  // still works.
  if (poll(&input, 1, timeout_ms) <= 0) return false;
  char buffer[65536];
  const ssize_t count = read(master_, buffer, sizeof buffer);
  if (count <= 0) return false;
  last_output_ = Clock::now();
  output_.append(buffer, static_cast<std::size_t>(count));
  // libvterm takes a character split between two writes for two broken ones: the end of a
  // character cut off by this read waits for the next.
  std::string bytes = std::exchange(held_back_, {});
  bytes.append(buffer, static_cast<std::size_t>(count));
  if (utf8_) held_back_ = bytes.substr(bytes.size() - IncompleteUtf8Tail(bytes));
  vterm_input_write(vterm_, bytes.data(), bytes.size() - held_back_.size());
  return true;
}

bool TerminalSession::Running() {
  // A child can be reaped only once, so a known status must end the check before waitpid.
  if (status_) return false;
  int status = 0;
  if (waitpid(shell_, &status, WNOHANG) == shell_) {
    status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return false;
  }
  return true;
}

int TerminalSession::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running() && std::chrono::steady_clock::now() < deadline) Pump(20);
  return Ended();
}

// The program's output stays in the pseudo-terminal, where it can fill up and block the program,
// until Ended drains it.
int TerminalSession::WaitWithoutReading(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running() && std::chrono::steady_clock::now() < deadline) usleep(10000);
  return Ended();
}

int TerminalSession::Ended() {
  if (!status_) {
    int status = 0;
    kill(pid_, SIGKILL);
    kill(shell_, SIGKILL);
    waitpid(shell_, &status, 0);
    status_ = -1;  // it did not end by itself
  }
  // Output written just before the end may still be unread; draining it completes the screen and
  // output_.
  while (Pump(0)) {
  }
  return *status_;
}

void TerminalSession::ShowAsShell(const std::string& bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void TerminalSession::Close() {
  close(master_);
  master_ = -1;
}

pid_t TerminalSession::Watched() const {
  if (!traced_) return pid_;
  std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                         "/children");
  // If no child is listed, the extraction fails and child stays pid_, so the tracer itself is
  // watched.
  pid_t child = pid_;
  children >> child;
  return child;
}

char TerminalSession::ProcessState() const {
  std::ifstream stat("/proc/" + std::to_string(Watched()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may itself hold spaces or a ')', so the state letter is found two
  // characters after the last one.
  const auto end_of_name = text.rfind(')');
  return end_of_name == std::string::npos || end_of_name + 2 >= text.size() ? '?'
                                                                            : text[end_of_name + 2];
}

bool TerminalSession::InPoll() const {
  std::ifstream wchan("/proc/" + std::to_string(Watched()) + "/wchan");
  std::string where;
  wchan >> where;
  // poll and select, or a blocking read of the terminal ("wait_woken"), as dialog does.
  return where.find("poll") != std::string::npos || where.find("select") != std::string::npos ||
         where == "wait_woken";
}

void TerminalSession::WaitQuiet() {
  const auto deadline = std::chrono::steady_clock::now() + kIdleLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Any output restarts the quiet period of kQuietMs.
    if (Pump(kQuietMs)) continue;
    if (!Running()) {
      while (Pump(0)) {
      }
      return;
    }
    // Output quiet and the program asleep in its key wait (or stopped): nothing more will come.
    if ((ProcessState() == 'T' || (ProcessState() == 'S' && InPoll())) && !Pump(0)) return;
  }
}

void TerminalSession::SendWithoutWaiting(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    // A write may take only part of the bytes; the rest is offered again, and an error other than
    // EAGAIN drops it.
    const ssize_t written = write(master_, rest.data(), rest.size());
    if (written > 0) {
      rest.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN) {
      Pump(5);  // the program is busy: take what it wrote so it can read on
    } else {
      return;
    }
  }
}

void TerminalSession::Send(const std::string& bytes) {
  SendWithoutWaiting(bytes);
  WaitQuiet();
}

std::string TerminalSession::CursorKey(char direction) const {
  return std::string(ModeOn("1") ? "\x1bO" : "\x1b[") + direction;
}

// The later of the last "on" and the last "off" in all output so far decides; a mode never
// switched on counts as off.
bool TerminalSession::ModeOn(const std::string& mode) const {
  const auto on = output_.rfind("\x1b[?" + mode + "h");
  const auto off = output_.rfind("\x1b[?" + mode + "l");
  return on != std::string::npos && (off == std::string::npos || on > off);
}

void TerminalSession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  // libvterm is resized first, so that the repaint prompted by the kernel's SIGWINCH is read into
  // a screen of the new size.
  vterm_set_size(vterm_, rows, columns);
  ioctl(master_, TIOCSWINSZ, &size);
  WaitQuiet();
}

termios TerminalSession::Modes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

ShownCell TerminalSession::At(int row, int column) const {
  VTermScreenCell cell{};
  // Callers count from 1 and libvterm from 0, so At(1, 1) reads position 0, 0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ShownCell shown;
  // An empty cell reads as a space, and only the first code point of a cell is kept, without
  // combining marks.
  shown.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  shown.bold = cell.attrs.bold != 0;
  shown.blink = cell.attrs.blink != 0;
  shown.reverse = cell.attrs.reverse != 0;
  shown.color = DosColor(cell.fg, shown.bold, true);
  shown.background = DosColor(cell.bg, false, false);
  return shown;
}

std::string TerminalSession::Text(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) text += Utf8(At(row, column).glyph);
  return text;
}

std::string TerminalSession::Colors(int row, int first, int last) const {
  std::string digits;
  // Both ends are included; colour 12 is shown as C and the default as '-'.
  for (int column = first; column <= last; ++column) {
    const int color = At(row, column).color;
    digits += color < 0 ? '-' : "0123456789ABCDEF"[color];
  }
  return digits;
}

std::string TerminalSession::Dump() const {
  std::ostringstream out;
  out << "\nscreen (" << rows_ << "x" << columns_ << "), then foreground / background per cell:\n";
  for (int row = 1; row <= rows_; ++row) {
    out << (row < 10 ? " " : "") << row << " |" << Text(row, 1, columns_) << "|\n";
  }
  for (int row = 1; row <= rows_; ++row) {
    std::string backgrounds;
    for (int column = 1; column <= columns_; ++column) {
      const int background = At(row, column).background;
      // DosColor keeps backgrounds within 0-7, so one decimal digit is enough.
      backgrounds += background < 0 ? '-' : static_cast<char>('0' + background);
    }
    out << (row < 10 ? " " : "") << row << " |" << Colors(row, 1, columns_) << "| " << backgrounds
        << "\n";
  }
  return out.str();
}

}  // namespace tapefront::e2e
