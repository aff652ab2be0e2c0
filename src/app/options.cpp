// --help, --version and the refusal of anything else, before the terminal is touched.
#include "app/options.h"

#include <cstdio>
#include <string_view>

namespace tapefront {
namespace {

// Answers the command line before the console is opened and holds the usage text, joined at
// compile time from shared parts and parts chosen by _WIN32. HandleArguments returns an exit
// status when the program should end, which main returns at once, or nullopt when it should go on
// to the console. Help and version go to stdout with status 0, a refusal to stderr with status 2.
constexpr std::string_view kUsage =
#ifdef _WIN32
    R"(Usage: tapefront [/? | -h | --help | --version]
)"
#else
    R"(Usage: tapefront [-h | --help | --version]
)"
#endif
    R"(
A full-screen front end for the TAPE.EXE tape backup program. Pick the floppy
drive, type a volume label of up to 40 characters and start the backup.
tapefront runs the line  TAPE.EXE BACKUP <drive>\*.* /s/a/T="<label>"
waits for it and rebuilds its screen. )"
#ifdef _WIN32
    R"(Needs a console of at least 80x24.
)"
#else
    R"(Needs a terminal of at least 80x24.
)"
#endif
    R"(
Keys:
  Tab, Shift-Tab     next or previous box
  A, B, Up, Down     choose the drive (drive box)
  Enter              next box; runs the backup in Start Backup, leaves in Exit
  Backspace          erases the last character of the label

)"
#ifdef _WIN32
    R"(Environment:
  COMSPEC   the backup line is run as: "%COMSPEC%" /C <line>
            when unset, cmd.exe from the system folder

Exit status:
  0    left through the closing screen, or /?, --help / --version
  1    a fatal failure, or no console to use
  2    an unknown argument
  0xC000013A  ended by Ctrl-C while the console is too small for the screen
)"
#else
    R"(Environment:
  COMSPEC   when set, the backup line is run as: $COMSPEC /C <line>
            when unset, the line is split into words and its first word,
            TAPE.EXE, is looked up on PATH (the system's default path when
            PATH is empty), then in tapefront's helper folder
            <prefix>/libexec/tapefront beside its executable, which holds a
            TAPE.EXE that backs up with mtools and GNU tar; no shell sees
            the line
  MTOOLSRC, TAPE  read by that TAPE.EXE: the drives, and the tape
  NO_COLOR  when set, the colours are shown as bold and reverse video

Exit status:
  0    left through the closing screen, or --help / --version
  1    a fatal failure, or the terminal cannot be used
  2    an unknown argument
  128+N  ended by signal N
)"
#endif
    ;

}  // namespace

std::optional<int> HandleArguments(int argc, char** argv) {
  // Must come before argv[1] is read: with no arguments that entry is null, and a string_view
  // cannot be built from null.
  if (argc <= 1) return std::nullopt;
  const std::string_view argument = argv[1];
#ifdef _WIN32
  const bool help_asked = argument == "--help" || argument == "-h" || argument == "/?";
#else
  const bool help_asked = argument == "--help" || argument == "-h";
#endif
  // A known option counts only when it stands alone, so --help with a second word falls through to
  // the refusal.
  if (argc == 2 && help_asked) {
    // fputs needs a terminating NUL, which data() has here because the view covers a whole string
    // literal.
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  if (argc == 2 && argument == "--version") {
    std::printf("tapefront %s\n", TAPEFRONT_VERSION);
    return 0;
  }
  // With several arguments the last one is named: "tapefront --help extra" reports 'extra'.
  std::fprintf(stderr, "tapefront: unexpected argument '%s'\nTry 'tapefront --help'.\n",
               argc == 2 ? argv[1] : argv[argc - 1]);
  return 2;
}

}  // namespace tapefront
