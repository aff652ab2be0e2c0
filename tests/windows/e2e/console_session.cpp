// The session: tmux started through wine's support for Linux programs, the console reached
// with AttachConsole, read with ReadConsoleOutputW and fed with WriteConsoleInputW.
#include "console_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "console/cp437.h"
#include "console/utf8.h"
#include "fake_comspec_log.h"

namespace tapefront::test_support {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs tapefront under wine in a tmux pane and shows it to a test from two sides: the console's
// cells through the Windows API, and the pane's text through tmux. The constructor starts the pane
// and waits for the pid file, which names the process whose console the other methods attach to.
// They attach for one access at a time and let go again. Files in the work folder carry the rest:
// the exit status, the log of command lines and the signal that releases a held command. Since all
// of this arrives late, most waits poll up to a limit.
constexpr auto kScreenTimeout = 10s;
constexpr auto kStartTimeout = 30s;

// UTF-8 never takes fewer bytes than UTF-16 takes units, so one wchar_t per byte is room enough;
// the string is then cut to the length written. Empty text gives length 0 and so an empty string.
std::wstring Wide(const std::string& text) {
  std::wstring out(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// One argument as the Windows command-line rules read it back.
std::string Quoted(const std::string& argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote. One backslash and a quote become three
    // backslashes and the quote: two that read back as one, and one that escapes the quote. Before
    // any other character the run is written as it was.
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote comes next, so a run at the end is doubled; otherwise its last backslash
  // would escape that quote.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// Within single quotes the shell treats no character as special except the closing quote. That one
// is written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The program is a Linux path and is converted here; the arguments pass as they are, so a caller
// converts those that a Windows program will read. Returns -1 when the process cannot be created.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command_line = Quoted(WindowsPath(program));
  for (const auto& argument : arguments) command_line.append(" ").append(Quoted(argument));
  // CreateProcessW may write into its command line, so it gets a buffer of its own that can be
  // changed.
  std::wstring wide = Wide(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(exit_code);
}

// A file that does not exist yet reads as an empty string, which the polling callers take as "not
// yet".
std::string ReadFile(const std::string& linux_path) {
  std::ifstream in(fs::path(Wide(WindowsPath(linux_path))), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string CellText(const CHAR_INFO& cell) {
  return Utf8(static_cast<char32_t>(cell.Char.UnicodeChar));
}

}  // namespace

// Wine maps Z: to the root of the Linux file system, so "/tmp/a" becomes "Z:\tmp\a". The path must
// be absolute.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

std::string FakeComspec() {
  return WindowsPath(FAKE_COMSPEC);
}

// The process id and tick count in the socket's name give each session a tmux server of its own. A
// failed start is recorded as a test failure, not thrown, so the object exists either way.
ConsoleSession::ConsoleSession(const std::string& name, SessionOptions options)
    : socket_("tapefront-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount64())),
      work_(std::string(E2E_WORK) + "/" + name) {
  const fs::path work(Wide(WindowsPath(work_)));
  fs::remove_all(work);
  fs::create_directories(work);
  {
    // The inner scope closes the file, and so writes it out, before tmux is told to read it.
    std::ofstream conf(work / "tmux.conf");
    // Without the status line the program gets all of the pane's rows, and a fixed shell means
    // that the pane's command is read by the rules ShellQuoted writes for.
    conf << "set -g status off\nset -g default-shell /bin/sh\n";
  }
  // The pane stays after the program ends, so that what it left on the terminal can be read.
  std::ostringstream pane;
  // The parts joined by && stop at the first that fails, but the ';' before echo lets the status
  // be written whatever it is. The name "exit" is relative and lands in the work folder because of
  // the cd.
  pane << (options.pane_setup.empty() ? "" : options.pane_setup + " && ") << "cd "
       << ShellQuoted(work_) << " && env " << WINE_ENVIRONMENT;
  // Each variable is quoted as one NAME=value word for env, so its value may hold spaces.
  for (const std::string& variable : options.environment) pane << " " << ShellQuoted(variable);
  pane << " PATH=/usr/bin:/bin FAKE_LOG=" << ShellQuoted(WindowsPath(work_ + "/log"))
       << " FAKE_STATUS=" << ShellQuoted(options.fake_status)
       << (options.hold_command ? " FAKE_WAIT_FOR=" + ShellQuoted(WindowsPath(work_ + "/go")) : "")
       << " " << WINE_PROGRAM << " " << ShellQuoted(LAUNCHER) << " "
       << ShellQuoted(WindowsPath(work_ + "/pid")) << " " << ShellQuoted(options.comspec) << " "
       << ShellQuoted(WindowsPath(TAPEFRONT)) << "; echo $? > exit; exec sleep 300";
  // The session starts detached, with no client whose size it could take, so -x and -y set the
  // pane's size.
  Tmux({"-f", work_ + "/tmux.conf", "new-session", "-d", "-s", "e2e", "-x",
        std::to_string(options.pane_columns), "-y", std::to_string(options.pane_rows), pane.str()});

  // The launcher names tapefront's process; its console is then the one to read.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // Both waits share one deadline: time spent until the pid appears is no longer there for
  // attaching.
  DWORD pid = 0;
  while (pid == 0 && std::chrono::steady_clock::now() < deadline) {
    // strtoul gives 0 for a missing or empty file, which keeps the loop waiting.
    pid = static_cast<DWORD>(std::strtoul(ReadFile(work_ + "/pid").c_str(), nullptr, 10));
    if (pid == 0) std::this_thread::sleep_for(50ms);
  }
  if (pid == 0) {
    ADD_FAILURE() << "tapefront.exe did not start";
    return;
  }
  // A process just started may not have joined its console yet.
  pid_ = pid;
  while (!started_ && std::chrono::steady_clock::now() < deadline) {
    started_ = Attach();
    if (!started_) std::this_thread::sleep_for(50ms);
  }
  if (!started_) ADD_FAILURE() << "no console of process " << pid << ": error " << GetLastError();
  FreeConsole();
}

// Attached only for a moment: a process attached when the console closes is ended with it.
bool ConsoleSession::Attach() {
  // A process can have only one console, and AttachConsole fails while it has one. After a
  // successful call the caller must free the console itself.
  FreeConsole();
  return AttachConsole(pid_) != FALSE;
}

// Wine does not wait for a Linux program to end, so the server is ended, awaited and its socket
// removed in one shell: a socket removed before the kill-server reached it would leave the
// server running, unreachable, until the pane's sleep ends.
ConsoleSession::~ConsoleSession() {
  const std::string tmux = ShellQuoted(TMUX_PROGRAM) + " -L " + socket_;
  // has-session fails once the server is gone, which ends the loop. The path removed is the one
  // where tmux keeps its sockets: TMUX_TMPDIR or /tmp, then a folder named by the user id.
  RunAndWait("/bin/sh", {"-c", tmux + " kill-server 2>/dev/null; while " + tmux +
                                   " has-session 2>/dev/null; do sleep 0.05; done; rm -f "
                                   "\"${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/" +
                                   socket_ + "\""});
}

// The socket option goes before the command because it belongs to tmux itself. There must be at
// least one argument, as the failure message names the first.
void ConsoleSession::Tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"-L", socket_};
  all.insert(all.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(RunAndWait(TMUX_PROGRAM, all), 0) << "tmux " << arguments.front();
}

// Sends a press and its release in one call. When the console cannot be attached the key is
// dropped without a failure, so a test notices only by what the screen does not show.
void ConsoleSession::Inject(const KeyPress& key) {
  if (!Attach()) return;
  // CONIN$ names the input of the console attached now, whatever this process's standard handles
  // point to.
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  INPUT_RECORD records[2]{};
  for (int at = 0; at < 2; ++at) {
    records[at].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& event = records[at].Event.KeyEvent;
    event.bKeyDown = at == 0;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = key.virtual_key;
    event.wVirtualScanCode = key.scan_code;
    event.uChar.UnicodeChar = key.character;
    event.dwControlKeyState = key.control_keys;
  }
  DWORD written = 0;
  WriteConsoleInputW(input, records, 2, &written);
  CloseHandle(input);
  FreeConsole();
}

// The key codes of letters and digits equal their upper-case ASCII codes: 'b' is sent as key 'B'
// without shift, 'B' as the same key with shift. Any other character, such as '.', goes with key
// code 0 and only its character.
void ConsoleSession::Type(const std::wstring& text) {
  for (wchar_t c : text) {
    WORD virtual_key = 0;
    DWORD control_keys = 0;
    if (c >= L'a' && c <= L'z') virtual_key = static_cast<WORD>(c - L'a' + 'A');
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) virtual_key = static_cast<WORD>(c);
    if (c >= L'A' && c <= L'Z') control_keys = SHIFT_PRESSED;
    Inject({virtual_key, 0, c, control_keys});
  }
}

// Runs act while the console is attached; the handle is closed right after, so act must not keep
// it. False means that attaching, opening or act itself failed.
template <typename Act>
bool ConsoleSession::OnActiveBuffer(Act act) {
  if (!Attach()) return false;
  // Opened anew each time: CONOUT$ is the buffer active now.
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const bool done = output != INVALID_HANDLE_VALUE && act(output);
  CloseHandle(output);
  FreeConsole();
  return done;
}

// Gives the cells row by row from the top left, or none at all if the read failed, so callers test
// for empty before they index.
std::vector<CHAR_INFO> ConsoleSession::Read() {
  std::vector<CHAR_INFO> cells(kRows * kColumns);
  const bool read = OnActiveBuffer([&](HANDLE output) {
    SMALL_RECT region{0, 0, kColumns - 1, kRows - 1};
    return ReadConsoleOutputW(output, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region) !=
           FALSE;
  });
  if (!read) cells.clear();
  return cells;
}

void ConsoleSession::SetWindow(int rows, int columns) {
  EXPECT_TRUE(OnActiveBuffer([&](HANDLE output) {
    // The rectangle's edges are inclusive: 25 rows and 80 columns reach from 0 to 24 and from 0 to
    // 79.
    SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    return SetConsoleWindowInfo(output, TRUE, &window) != FALSE;
  }));
}

// Puts the buffer in a state that BufferIs80x25WithCursorHidden refuses, both by its size and by
// its cursor.
void ConsoleSession::ShowCursorAndResizeBuffer() {
  EXPECT_TRUE(OnActiveBuffer([&](HANDLE output) {
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    return SetConsoleCursorInfo(output, &cursor) &&
           SetConsoleScreenBufferSize(output, COORD{100, 30});
  }));
}

bool ConsoleSession::BufferIs80x25WithCursorHidden() {
  const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    // Size and cursor are read from one handle, so the answer never mixes two buffers when the
    // program switches between them.
    done = OnActiveBuffer([&](HANDLE output) {
      CONSOLE_SCREEN_BUFFER_INFO info{};
      CONSOLE_CURSOR_INFO cursor{};
      return GetConsoleScreenBufferInfo(output, &info) && GetConsoleCursorInfo(output, &cursor) &&
             info.dwSize.X == kColumns && info.dwSize.Y == kRows && !cursor.bVisible;
    });
    if (!done) std::this_thread::sleep_for(100ms);
  }
  return done;
}

::testing::AssertionResult ConsoleSession::Shows(const Screen& model) {
  std::vector<std::string> differences;
  const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
  do {
    // Cleared on each round, so a failure reports only the last reading and not cells that came
    // right in the meantime.
    differences.clear();
    const std::vector<CHAR_INFO> cells = Read();
    if (cells.empty()) {
      // Without this entry a failed read would leave no differences and pass as a match.
      differences.push_back("the console buffer cannot be read");
    }
    for (std::size_t at = 0; at < cells.size(); ++at) {
      // Rows and columns count from 1: index 81 is row 2, column 2.
      const int row = static_cast<int>(at) / kColumns + 1;
      const int column = static_cast<int>(at) % kColumns + 1;
      const Cell& want = model.At(row, column);
      const auto character = static_cast<wchar_t>(Cp437Glyph(want.glyph).unicode);
      const int background = want.Background();
      const int shown = cells[at].Attributes;
      const wchar_t glyph = cells[at].Char.UnicodeChar;
      // The attribute holds the foreground in its low four bits and the background above them: 7
      // on 1 is 0x17. A blinking cell may also show a space, as the reading can fall in its hidden
      // phase.
      if (shown == (want.Foreground() | background << 4) &&
          (glyph == character || (want.Blinks() && glyph == L' ')))
        continue;
      char text[160];
      std::snprintf(text, sizeof text, "row %d column %d: shows '%s' 0x%02X, the model '%s' 0x%02X",
                    row, column, CellText(cells[at]).c_str(), shown,
                    Utf8(static_cast<char32_t>(character)).c_str(),
                    want.Foreground() | background << 4);
      differences.push_back(text);
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  auto failure = ::testing::AssertionFailure();
  failure << differences.size() << " cells differ";
  // The count above covers all differences, but only the first 12 are written out.
  for (std::size_t at = 0; at < differences.size() && at < 12; ++at)
    failure << "\n  " << differences[at];
  return failure;
}

// The row counts from 1. A failed read gives an empty string.
std::string ConsoleSession::RowText(int row) {
  const std::vector<CHAR_INFO> cells = Read();
  std::string text;
  for (int column = 0; column < kColumns && !cells.empty(); ++column)
    text += CellText(cells[(row - 1) * kColumns + column]);
  return text;
}

// Gives up after 100 tries without any sign of it, so the caller must still check the row itself.
void ConsoleSession::AwaitRowStart(int row, const std::string& text) {
  for (int tries = 0; tries < 100 && !RowText(row).starts_with(text); ++tries)
    std::this_thread::sleep_for(100ms);
}

bool ConsoleSession::Blinks(int row, int column) {
  // Holds the changes of the cell, not each reading: 'A', 'A', ' ', 'A' leaves three states, while
  // a cell drawn over once leaves two.
  std::vector<std::pair<wchar_t, WORD>> seen;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<CHAR_INFO> cells = Read();
    if (cells.empty()) return false;
    const CHAR_INFO& cell = cells[(row - 1) * kColumns + column - 1];
    const std::pair<wchar_t, WORD> now{cell.Char.UnicodeChar, cell.Attributes};
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    if (seen.size() >= 3) return true;  // shown, hidden, shown again: a timer, not one change
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Wine may not wait for a Linux program to end: the capture is written under another name and
// then moved, and its file awaited.
std::string ConsoleSession::Capture(bool with_colours) {
  // The counter gives each capture a new name, so the wait below cannot be ended by an earlier
  // capture's file.
  const std::string file = work_ + "/pane" + std::to_string(++captures_);
  // The move within one folder is a rename, so the final name appears only with the whole capture
  // behind it.
  RunAndWait("/bin/sh",
             {"-c", ShellQuoted(TMUX_PROGRAM) + " -L " + socket_ + " capture-pane -p " +
                        (with_colours ? "-e " : "") + "-t e2e > " + ShellQuoted(file + ".part") +
                        " && mv " + ShellQuoted(file + ".part") + " " + ShellQuoted(file)});
  const fs::path done(Wide(WindowsPath(file)));
  for (int tries = 0; tries < 100 && !fs::exists(done); ++tries) std::this_thread::sleep_for(50ms);
  // If the file never came, this is an empty string, and PaneRows then has no rows.
  return ReadFile(file);
}

std::vector<std::string> ConsoleSession::PaneRows() {
  std::vector<std::string> rows;
  std::istringstream lines(Capture(false));
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

bool ConsoleSession::AwaitPaneStart(const std::string& text) {
  for (int tries = 0; tries < 100; ++tries) {
    const std::vector<std::string> rows = PaneRows();
    if (!rows.empty() && rows.front().starts_with(text)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// tmux writes the row with SGR sequences wherever the pen changes; each other character is one
// cell (every glyph here is one column wide).
std::vector<int> ConsoleSession::PaneBackgrounds(int row) {
  std::istringstream lines(Capture(true));
  std::string line;
  // Rows count from 1: the loop reads on until line holds the row asked for.
  for (int at = 0; at < row && std::getline(lines, line);) ++at;
  std::vector<int> backgrounds;
  // -1 stands for the terminal's default background, which is none of the numbered colours.
  int background = -1;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
      // Skips the digits and semicolons, so end is at the letter that closes the sequence.
      const std::size_t end = line.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos) break;
      std::vector<int> numbers;
      std::istringstream parameters(line.substr(at + 2, end - at - 2));
      for (std::string number; std::getline(parameters, number, ';');)
        numbers.push_back(number.empty() ? 0 : std::stoi(number));
      // A sequence without parameters, "\x1b[m", means the same as 0, a reset.
      if (numbers.empty()) numbers.push_back(0);
      // Only sequences that end in 'm' set colours; the others are stepped over and make no cells.
      for (std::size_t n = 0; line[end] == 'm' && n < numbers.size(); ++n) {
        const int code = numbers[n];
        if (code == 0 || code == 49) background = -1;
        // Both ranges map to one scale: 44 gives 4, and the bright 104 gives 12.
        if (code >= 40 && code <= 47) background = code - 40;
        if (code >= 100 && code <= 107) background = code - 100 + 8;
        // In 38;5;n and 48;5;n the last number is a palette index. It is skipped for the
        // foreground too; otherwise "38;5;44" would be taken for background 4.
        if ((code == 38 || code == 48) && n + 2 < numbers.size() && numbers[n + 1] == 5) {
          if (code == 48) background = numbers[n + 2];
          n += 2;
        }
      }
      at = end + 1;
      continue;
    }
    // A UTF-8 lead byte starts a cell; continuation bytes do not.
    if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80) backgrounds.push_back(background);
    ++at;
  }
  return backgrounds;
}

bool ConsoleSession::InputTaken() {
  for (int tries = 0; tries < 100; ++tries) {
    // Starts at 1, so a count that fails is not mistaken for an empty queue.
    DWORD waiting = 1;
    const bool read = Attach();
    if (read) {
      HANDLE input =
          CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      GetNumberOfConsoleInputEvents(input, &waiting);
      CloseHandle(input);
    }
    FreeConsole();
    // An empty queue says that the events were read, not that the program has finished acting on
    // them.
    if (read && waiting == 0) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

bool ConsoleSession::CommandStarted() {
  return !ReceivedCommandLines().empty();
}

// Creating the empty file is the whole signal. Its path is the one given as FAKE_WAIT_FOR when the
// session was made with hold_command.
void ConsoleSession::ReleaseCommand() {
  std::ofstream(fs::path(Wide(WindowsPath(work_ + "/go"))));
}

std::optional<int> ConsoleSession::ExitCode(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadFile(work_ + "/exit");
    // The shell creates the file before echo writes to it, so an empty file is not an answer yet;
    // the newline shows that the number is complete.
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

std::vector<std::string> ConsoleSession::ReceivedCommandLines() {
  return CommandLinesInFakeComspecLog(ReadFile(work_ + "/log"));
}

}  // namespace tapefront::test_support
