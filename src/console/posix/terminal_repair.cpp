// The repair strings. Terminfo has no string for some of these modes; on terminals that take
// ANSI control sequences the standard private modes are reset directly.
#include "console/posix/terminal_repair.h"

#include "console/posix/terminfo.h"

namespace tapefront {
namespace {

constexpr char kShiftIn = '\x0f';  // back to the G0 set, which the program's text is written in

// Mouse reporting in all its protocols, and focus reports.
constexpr const char* kReportsOff =
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1004l";
// Keys as the terminal first sends them: no modified-key reports (xterm's modifyOtherKeys back
// to its configured value; a terminal that does not know it and takes it for an underline has
// it reset with the attributes after), the keyboard unlocked, no local echo, 7-bit controls.
constexpr const char* kKeysAsSent = "\x1b[>4m\x1b[2l\x1b[12h\x1b F";
// Line feed without carriage return, no left and right margins, screen not in reverse video.
constexpr const char* kPlainScreen = "\x1b[20l\x1b[?69l\x1b[?5l";
constexpr const char* kAutowrapOn = "\x1b[?7h";
constexpr const char* kOriginModeOff = "\x1b[?6l";
// The string terminator: ends a device control, operating system command, privacy message or
// application program string left open, which would swallow what follows; alone it does nothing.
constexpr const char* kStringTerminator = "\x1b\\";

bool TakesAnsiSequences() {
  return Capability("cup").starts_with("\x1b[");
}

}  // namespace

std::string ModesRepair() {
  const bool ansi = TakesAnsiSequences();
  std::string bytes = Capability("rmir");
  bytes += kShiftIn;
  bytes += Capability("enacs");
  bytes += Capability("rmacs");
  if (ansi) {
    bytes += kReportsOff;
    bytes += BracketedPasteOff();
    bytes += kKeysAsSent;
    bytes += kPlainScreen;
  }
  bytes += Capability("rmkx");
  bytes += Capability("sgr0");
  bytes += Capability("op");
  const std::string autowrap = Capability("smam");
  bytes += autowrap.empty() && ansi ? kAutowrapOn : autowrap;
  return bytes;
}

std::string BracketedPasteOn() {
  const std::string own = Capability("BE");
  return own.empty() && TakesAnsiSequences() ? "\x1b[?2004h" : own;
}

std::string BracketedPasteOff() {
  const std::string own = Capability("BD");
  return own.empty() && TakesAnsiSequences() ? "\x1b[?2004l" : own;
}

std::string EndOpenString() {
  return TakesAnsiSequences() ? kStringTerminator : "";
}

std::string RegionRepair(int rows) {
  std::string bytes = TakesAnsiSequences() ? kOriginModeOff : "";
  bytes += Parameterised("csr", 0, rows - 1);
  return bytes;
}

int PrivateModeSetBy(const std::string& sequence) {
  const auto start = sequence.find("\x1b[?");
  if (start == std::string::npos) return 0;
  int mode = 0;
  for (auto at = start + 3; at < sequence.size(); ++at) {
    const char byte = sequence[at];
    if (byte == 'h') return mode;
    if (byte < '0' || byte > '9' || mode > 100000) return 0;
    mode = mode * 10 + (byte - '0');
  }
  return 0;
}

}  // namespace tapefront
