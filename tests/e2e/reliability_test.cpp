// What must never break the user's terminal: signals, job control, resizing, odd terminals,
// commands that misbehave, and an interpreter that cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "reliability_fixture.h"

namespace tapefront::e2e {
namespace {

namespace fs = std::filesystem;

// Start replaces the fixture's session, so each signal meets a new program and the reference of
// the pass before is dead. The modes to come back to are taken from a terminal that was refused
// before the program touched it.
TEST_F(ReliabilityTest, EndingSignalsGiveTheTerminalBack) {
  const termios fresh = FreshModes();
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TerminalSession& s = Start();
    ASSERT_TRUE(s.AltScreen());
    // Without this check the comparison after the end would also pass for a program that never
    // changed the modes.
    ASSERT_FALSE(SameModes(s.Modes(), fresh));
    kill(s.pid(), signal_number);
    // An ending by signal is expected as a shell reports it, 128 plus the number: SIGTERM is 15
    // and gives 143.
    EXPECT_EQ(s.Wait(), 128 + signal_number) << strsignal(signal_number);
    EXPECT_TRUE(SameModes(s.Modes(), fresh)) << strsignal(signal_number);
    EXPECT_TRUE(s.CursorVisible()) << strsignal(signal_number);
    EXPECT_FALSE(s.AltScreen()) << strsignal(signal_number);
  }
}

// The real-time signals are sampled by both ends of their range and one inside it.
TEST_F(ReliabilityTest, EverySignalThatEndsItGivesTheTerminalBack) {
  const termios fresh = FreshModes();
  SessionOptions options;
  options.limits = {{RLIMIT_CORE, 0}};  // the default action of some is a core dump
  for (int signal_number :
       {SIGUSR1, SIGUSR2,   SIGALRM, SIGXCPU, SIGXFSZ,  SIGVTALRM,    SIGPROF,
        SIGPWR,  SIGSYS,    SIGTRAP, SIGABRT, SIGSEGV,  SIGBUS,       SIGFPE,
        SIGILL,  SIGSTKFLT, SIGPIPE, SIGIO,   SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    TerminalSession& s = Start(options);
    ASSERT_TRUE(s.AltScreen());
    kill(s.pid(), signal_number);
    EXPECT_EQ(s.Wait(), 128 + signal_number) << signal_number;  // the default action still
    EXPECT_TRUE(SameModes(s.Modes(), fresh)) << signal_number;
    EXPECT_TRUE(s.CursorVisible()) << signal_number;
    EXPECT_FALSE(s.AltScreen()) << signal_number;
  }
}

// The terminal stops reading (Ctrl-S in some terminals, a stalled connection) while the program
// has a great deal to write: repaints after resizes.
TEST_F(ReliabilityTest, AnEndingSignalEndsItWhileTheTerminalDoesNotRead) {
  const termios fresh = FreshModes();
  TerminalSession& s = Start();
  // Repaints until it sleeps in a write the terminal does not take, not in its key wait.
  auto sleeps_in = [&s] {
    std::ifstream wchan("/proc/" + std::to_string(s.pid()) + "/wchan");
    std::string where;
    wchan >> where;
    return where;
  };
  // At most 400 signals 5 ms apart, about two seconds. SIGWINCH asks for a repaint though the size
  // stays the same, and nothing in the loop reads the output, so it piles up in the terminal's
  // buffer.
  for (int resize = 0; resize < 400 && sleeps_in().find("poll") != std::string::npos; ++resize) {
    kill(s.pid(), SIGWINCH);
    usleep(5000);
  }
  ASSERT_EQ(sleeps_in().find("poll"), std::string::npos) << sleeps_in();
  kill(s.pid(), SIGTERM);
  // Reading here would empty the buffer and let the stuck write go on; the signal has to end the
  // program with the terminal still full.
  EXPECT_EQ(s.WaitWithoutReading(), 128 + SIGTERM);
  EXPECT_TRUE(SameModes(s.Modes(), fresh));
}

// O_NONBLOCK belongs to the open file description and not to one process, so it outlives the
// command that set it. From then on a write to a full terminal fails with EAGAIN instead of
// sleeping, and the rest of the output has to be written later.
TEST_F(ReliabilityTest, ANonBlockingTerminalLosesNoOutput) {
  // Another process on the terminal makes its file description non-blocking.
  Command(R"(perl -MFcntl -e 'fcntl(STDOUT, F_SETFL, fcntl(STDOUT, F_GETFL, 0) | O_NONBLOCK)')");
  TerminalSession& s = Start();
  const std::string first = Screen(s);
  s.Send("\t\t");
  s.SendWithoutWaiting("\r");
  // The two tabs moved the focus away from the drive box, so the screen can equal the first one
  // again only when the main screen is back after the backup.
  ASSERT_TRUE(s.WaitUntil([&] { return Screen(s) == first; }));
  s.WaitQuiet();
  for (int resize = 0; resize < 60; ++resize) {  // repaints while the terminal does not read
    kill(s.pid(), SIGWINCH);
    usleep(5000);
  }
  s.WaitQuiet();
  EXPECT_EQ(Screen(s), first);
  // Keys must still work as well: the tab leads to the label field, whose text starts in column
  // 28, and the underscore is the program's own cursor.
  s.Send("\tok");
  EXPECT_EQ(s.Text(11, 28, 30), "ok_");
}

TEST_F(ReliabilityTest, AClosedTerminalEndsIt) {
  TerminalSession& s = Start();
  s.Close();
  // SIGHUP is 1, so a lost terminal gives 129.
  EXPECT_EQ(s.Wait(), 128 + SIGHUP);
}

TEST_F(ReliabilityTest, ATerminalClosedDuringTheFatalReportKeepsItsCopy) {
  SessionOptions options;
  options.environment["COMSPEC"] = (directory / "missing").string();
  const std::string errors = (directory / "errors").string();
  // The words after the script become $0 and $1, here the program and the error file. exec puts
  // the program in the shell's place, so the session's process is tapefront itself, with its
  // standard error in a file that outlives the terminal.
  options.command = {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", TAPEFRONT_BINARY, errors};
  TerminalSession& s = Start(options);
  s.Send("\t\t");
  s.Send("\r");
  ASSERT_EQ(s.Text(4, 1, 31), "Hit any key to return to system");
  s.Close();
  // The fatal report has already settled the outcome: 1, and not the 129 of a hang-up.
  EXPECT_EQ(s.Wait(), 1);
  std::ifstream copy(errors);
  std::string first_line;
  std::getline(copy, first_line);
  EXPECT_EQ(first_line, "tapefront: Illegal function call in RunCommand");
}

TEST_F(ReliabilityTest, AnUnknownSizeIsTakenFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> environment;
    bool notice;
  };
  const Case cases[] = {
      {{}, false},                                   // the console's own 80x25
      {{{"LINES", "20"}, {"COLUMNS", "70"}}, true},  // what the environment says
      {{{"LINES", "30"}, {"COLUMNS", "100"}}, false},
  };
  for (const Case& c : cases) {
    SessionOptions options;
    options.size_unknown = true;
    options.environment = c.environment;
    // Values inherited from whoever runs the tests would decide the size. Both names are therefore
    // unset, except those the case itself sets.
    options.unset = {"LINES", "COLUMNS"};
    for (const auto& [name, value] : c.environment) std::erase(options.unset, name);
    TerminalSession& s = Start(options);
    // The notice gives columns before rows, so LINES=20 with COLUMNS=70 reads 70x20.
    EXPECT_EQ(s.Text(1).find("70x20") != std::string::npos, c.notice) << s.Text(1);
    EXPECT_EQ(s.Text(3, 10, 17) == "Wexmoor-", !c.notice) << s.Text(1);
  }
}

TEST_F(ReliabilityTest, OutOfMemoryBeforeTheTakeOverIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run under a small address space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer cannot run under a small address space limit";
#endif
#endif
  // Below some limit the program cannot even be loaded; above it, it must never abort.
  bool reported = false;
  // RLIMIT_AS counts bytes, hence the factor: the 31 steps go from 2000 KiB, which is 2048000
  // bytes, to 5000 KiB.
  for (rlim_t kib = 2000; kib <= 5000; kib += 100) {
    SessionOptions options;
    options.limits = {{RLIMIT_AS, kib * 1024}, {RLIMIT_CORE, 0}};
    TerminalSession& s = Start(options);
    // This must be asked before Wait, which would otherwise wait for a program that is sitting at
    // its first screen.
    if (s.Running()) continue;  // enough memory to run
    const int status = s.Wait();
    if (status == 127) continue;  // too little to be loaded at all
    EXPECT_EQ(status, 1) << kib << " KiB";
    EXPECT_NE(s.Output().find("Out of memory in "), std::string::npos) << kib << " KiB";
    reported = true;
  }
  // If each limit either let the program run or kept it from loading, the checks in the loop were
  // never reached and the test has shown nothing.
  EXPECT_TRUE(reported);
}

TEST_F(ReliabilityTest, CtrlCAndCtrlZAreOrdinaryKeys) {
  TerminalSession& s = Start();
  // The tab moves to the label field, where bytes 3 and 26 must arrive as text. Were the
  // terminal's signal keys still on, they would become SIGINT and SIGTSTP and never reach the
  // field.
  s.Send("\t\x03\x1a");
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(s.At(11, 28).glyph, U'♥');  // character 3
  EXPECT_EQ(s.At(11, 29).glyph, U'→');  // character 26
}

TEST_F(ReliabilityTest, StopAndContinue) {
  const termios fresh = FreshModes();
  TerminalSession& s = Start();
  // The drive choice and the focus are moved off their first state, so that a program that came
  // back with a fresh screen would be noticed.
  s.Send("\x1b[B\t");
  const std::string before = Screen(s);
  // SIGTSTP can be caught, unlike SIGSTOP, which leaves the program the chance to give the
  // terminal back before it stops.
  kill(s.pid(), SIGTSTP);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ProcessState() == 'T'; }));
  s.WaitQuiet();
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(SameModes(s.Modes(), fresh));
  kill(s.pid(), SIGCONT);
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && Screen(s) == before; }));
  EXPECT_FALSE(s.CursorVisible());
  s.WaitQuiet();
  // Marks the end of the output so far. The quiet wait before it keeps the repaint after SIGCONT
  // in front of the mark, so an erase found behind it would be a second one.
  const std::size_t shown = s.Output().size();
  s.Send("x");
  EXPECT_EQ(s.Text(11, 28, 29), "x_");
  EXPECT_EQ(s.Output().find("\x1b[2J", shown), std::string::npos);  // one repaint after the stop
}

// The notice's lines joined by blanks.
std::string Notice(const TerminalSession& session, int rows, int columns) {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    std::string line = session.Text(row, 1, columns);
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0: the whole line is
    // erased and then skipped as empty.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

// A screen whose cells beyond the terminal are all blank is shown; the notice comes only when
// something would be lost. The screens never use row 25.
TEST_F(ReliabilityTest, ATerminalShowsEveryScreenThatFits) {
  SessionOptions options;
  options.rows = 24;
  TerminalSession& s = Start(options);
  EXPECT_EQ(s.Text(3, 10, 70), "Wexmoor-Stacks Utility for Colorado Memory Systems Tape Drive");
  EXPECT_EQ(s.At(24, 80).background, 1);
  s.Send("\t");
  EXPECT_EQ(s.At(9, 26).color, 12);
  // Rows come first. The frame has its right corner in column 72 and its lower one in row 18, so
  // 18 by 72 just fits, while one row or one column less loses part of it. The last size shows
  // that the screen comes back.
  const std::pair<std::pair<int, int>, bool> sizes[] = {
      {{18, 72}, true}, {{17, 72}, false}, {{18, 71}, false}, {{24, 80}, true}};
  for (const auto& [size, shown] : sizes) {
    const auto [rows, columns] = size;
    s.Resize(rows, columns);
    EXPECT_EQ(s.Text(2, 72, 72) == "┐" && s.Text(18, 30, 30) == "└", shown)
        << columns << "x" << rows;
    EXPECT_EQ(Notice(s, rows, columns).starts_with("tapefront needs"), !shown)
        << columns << "x" << rows;
  }
  // The focus is on the label box: one step back reaches the drive box, the next goes round the
  // ring to the exit box.
  s.Send("\x1b[Z\x1b[Z\r");  // the closing screen ends on row 23
  EXPECT_EQ(s.Text(23, 1, 21), "PRESS ANY KEY TO EXIT");
  s.SendWithoutWaiting("x");
  EXPECT_EQ(s.Wait(), 0);
}

// Keys would act on a screen the user cannot see: they only ring the bell, and Ctrl-C ends.
// Without an alternate screen in effect the program paints the shell's own: it is left cleared
// in the terminal's default colours, so that the shell's lines after it show no bands.
TEST_F(ReliabilityTest, ATerminalWithoutAlternateScreenIsLeftClearedInItsColours) {
  SessionOptions options;
  options.alternate_screen = false;
  TerminalSession& s = Start(options);
  s.Send("\x1b[Z\r");
  s.SendWithoutWaiting("x");
  ASSERT_EQ(s.Wait(), 0);
  s.ShowAsShell("shell$ ");
  std::string painted;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ShownCell cell = s.At(row, column);
      // -1 stands for the terminal's default colour. The row of each coloured cell is collected,
      // so a failure shows where a band was left.
      if (cell.background != -1 || cell.color != -1) painted += std::to_string(row) + ",";
    }
  }
  EXPECT_EQ(painted, "");
  EXPECT_NE(s.Text(1).find("shell$ "), std::string::npos);
}

TEST_F(ReliabilityTest, WhileTheSizeNoticeStandsKeysOnlyRing) {
  TerminalSession& s = Start();
  const std::string first = Screen(s);
  s.Resize(20, 70);
  EXPECT_EQ(Notice(s, 20, 70),
            "tapefront needs a terminal of at least 80x24; this one is 70x20. Make it larger to "
            "go on. Until then keys only ring the bell; Ctrl-C ends tapefront.");
  const int bells = s.Bells();
  s.Send("\x1b[B\t\t\r");  // would start a backup unseen
  // One bell for each key, not for each byte: Down, two tabs and Enter are four keys in six bytes.
  EXPECT_EQ(s.Bells(), bells + 4);
  EXPECT_TRUE(s.Running());
  s.Resize(25, 80);
  // Equal to the first screen means that the keys were dropped, not kept for later.
  EXPECT_EQ(Screen(s), first);
  s.Send("\x1b[B");
  EXPECT_EQ(s.Text(12, 10, 10), "►");
  // The letter a takes the drive choice back, so the screen can be held against the first one
  // again.
  s.Send("a");
  EXPECT_EQ(Screen(s), first);
  s.Resize(30, 100);
  EXPECT_EQ(Screen(s), first);
  // Screen reads no further than row 25 and column 80, so the cells beyond need checks of their
  // own.
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(s.Text(row, 1, 100), std::string(100, ' '));
  EXPECT_EQ(s.Text(1, 81, 100), std::string(20, ' '));
}

TEST_F(ReliabilityTest, CtrlCEndsTheProgramWhileTheSizeNoticeStands) {
  const termios fresh = FreshModes();
  TerminalSession& s = Start();
  s.Resize(20, 70);
  // The same byte is an ordinary character in the label field; while the notice stands it must end
  // the program with 128 + 2 = 130.
  s.SendWithoutWaiting("\x03");
  EXPECT_EQ(s.Wait(), 128 + SIGINT);
  EXPECT_TRUE(SameModes(s.Modes(), fresh));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.AltScreen());
}

TEST_F(ReliabilityTest, UnusableTerminalsAreRefusedAtOnce) {
  const std::pair<const char*, std::string> cases[] = {
      {"dumb", "tapefront: TERM=dumb cannot show a full screen"},
      {"no-such-terminal", "tapefront: unknown terminal type TERM=no-such-terminal"},
  };
  for (const auto& [term, message] : cases) {
    SessionOptions options;
    options.term = term;
    TerminalSession& s = Start(options);
    EXPECT_EQ(s.Wait(), 1) << term;
    EXPECT_NE(s.Output().find(message), std::string::npos) << term;
    EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << term;
  }
  // Kept out of the table because TERM has to be absent here, not set to another value.
  SessionOptions unset;
  unset.unset = {"TERM"};
  TerminalSession& s = Start(unset);
  EXPECT_EQ(s.Wait(), 1);
  EXPECT_NE(s.Output().find("tapefront: TERM is not set"), std::string::npos);
}

TEST_F(ReliabilityTest, NotATerminalIsRefusedWithoutEscapeCodes) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  const std::string out = (directory / "out").string();
  const std::string err = (directory / "err").string();
  const std::pair<bool, std::string> cases[] = {
      {false, "tapefront: standard input is not a terminal"},
      {true, "tapefront: standard output is not a terminal"},
  };
  for (const auto& [input_is_terminal, message] : cases) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Standard output is a file in both cases. In the first neither end is a terminal and the
    // message names the input, so the input has to be judged first.
    if (input_is_terminal) {
      posix_spawn_file_actions_adddup2(&files, terminal, STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // Both cases use the same two files; without O_TRUNC, text left by the first could remain in
    // the second.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes arrays of pointers to non-const char, so the strings are copied into
    // arrays. The environment holds TERM alone.
    char program[] = TAPEFRONT_BINARY;
    char term[] = "TERM=xterm";
    char* argv[] = {program, nullptr};
    char* envp[] = {term, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &files, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << message;
    std::ifstream stdout_file(out), stderr_file(err);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stdout_file)), {}), "");
    // The whole of standard error is compared, so a stray escape code or a second line fails the
    // test too.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stderr_file)), {}), message + "\n");
  }
  // The master stays open until both programs have ended, since closing it would hang up the
  // terminal one of them has as its input.
  close(master);
  close(terminal);
}

TEST_F(ReliabilityTest, WithoutColoursTheRolesShowAsAttributes) {
  for (const char* how : {"NO_COLOR", "TERM=vt100"}) {
    SessionOptions options;
    if (std::string(how) == "NO_COLOR") {
      options.environment["NO_COLOR"] = "1";
    } else {
      options.term = "vt100";
    }
    TerminalSession& s = Start(options);
    EXPECT_TRUE(s.At(9, 7).bold) << how;       // the focused drive box
    EXPECT_FALSE(s.At(9, 26).bold) << how;     // the label box without the focus
    EXPECT_TRUE(s.At(11, 30).reverse) << how;  // the field
    // Boldness has to move with the focus, as there is no colour to tell the two boxes apart.
    s.Send("\t");
    EXPECT_TRUE(s.At(9, 26).bold) << how;
    EXPECT_FALSE(s.At(9, 7).bold) << how;
    if (std::string(how) == "NO_COLOR") {
      EXPECT_TRUE(s.At(11, 28).blink) << how;
    }
    EXPECT_EQ(s.At(9, 26).color, -1) << how;  // no colour at all
  }
}

TEST_F(ReliabilityTest, ACommandThatBreaksTheTerminalDoesNotDisturbUs) {
  // Raw mode without echo, red on white, hidden cursor, application keypad and cursor keys.
  Command(R"(stty raw -echo; printf '\033[31;47m\033[?25l\033[?1h\033=junk'; exit 0)");
  TerminalSession& s = Start();
  s.Send("\t\t");
  s.SendWithoutWaiting("\r");
  ASSERT_TRUE(MainScreenBack());
  // Columns 8 to 72 are 65 cells; one unbroken run of the same letter shows that the command's red
  // on white did not leak into the repaint.
  EXPECT_EQ(s.Colors(3, 8, 72), std::string(65, 'B'));
  EXPECT_EQ(s.At(1, 1).background, 1);
  s.Send("\x1bOB");  // Down, as a terminal in application cursor mode sends it
  EXPECT_EQ(s.Text(12, 10, 10), "►");
  s.Send("\tok");
  EXPECT_EQ(s.Text(11, 28, 30), "ok_");
  EXPECT_FALSE(s.CursorVisible());
}

TEST_F(ReliabilityTest, ACommandKilledByASignalTakesTheFailedPath) {
  // $$ is the shell's own process number, so the interpreter itself dies of signal 9 and leaves no
  // exit code to report.
  Command("kill -KILL $$");
  TerminalSession& s = Start();
  s.Send("\t\t");
  s.SendWithoutWaiting("\r");
  const std::string notice = "The backup command was ended by signal 9. Press any key to continue.";
  ASSERT_TRUE(s.WaitUntil([&] { return s.Text(1).find(notice) != std::string::npos; }));
  s.SendWithoutWaiting("x");
  // Colour 12 at the corner of the drive box is the focus colour: the main screen is back after
  // the key.
  ASSERT_TRUE(s.WaitUntil([&] { return s.At(9, 7).color == 12; }));
}

TEST_F(ReliabilityTest, AnInterpreterThatCannotStartIsAFatalReport) {
  fs::create_directories(directory / "a-directory");
  std::ofstream(directory / "unreadable") << "#!/bin/sh\n";
  fs::permissions(directory / "unreadable", fs::perms::none);
  // The file exists and may be executed, but the interpreter in its first line does not exist. The
  // system reports this with the same error as a missing file, so the message has to name the
  // interpreter to tell the two apart.
  std::ofstream(directory / "no-interpreter") << "#!/no/such/shell -e\n";
  fs::permissions(directory / "no-interpreter", fs::perms::owner_all);
  const termios fresh = FreshModes();
  const std::pair<std::string, std::string> cases[] = {
      {(directory / "a-directory").string(), "Is a directory"},
      {(directory / "unreadable").string(), "Permission denied"},
      {(directory / "missing").string(), "No such file or directory"},
      {(directory / "no-interpreter").string(),
       "its interpreter line names /no/such/shell: No such file or directory"}};
  for (const auto& [comspec, reason] : cases) {
    SessionOptions options;
    options.environment["COMSPEC"] = comspec;
    TerminalSession& s = Start(options);
    s.Send("\t\t");
    s.Send("\r");
    EXPECT_EQ(s.Text(2, 1, 35), "Illegal function call in RunCommand") << comspec;
    EXPECT_EQ(s.Text(4, 1, 31), "Hit any key to return to system") << comspec;
    s.SendWithoutWaiting("x");
    EXPECT_EQ(s.Wait(), 1) << comspec;
    EXPECT_TRUE(SameModes(s.Modes(), fresh)) << comspec;
    EXPECT_TRUE(s.CursorVisible()) << comspec;
    EXPECT_FALSE(s.AltScreen()) << comspec;
    // The terminal's output processing turns each newline into a carriage return and a newline, so
    // the expected text has both.
    EXPECT_NE(s.Output().find("tapefront: Illegal function call in RunCommand\r\n"
                              "tapefront: COMSPEC=" +
                              comspec + ": " + reason),
              std::string::npos);
  }
}

}  // namespace
}  // namespace tapefront::e2e
