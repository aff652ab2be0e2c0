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
constexpr const char* kBracketedPasteOff = "\x1b[?2004l";
constexpr const char* kOriginModeOff = "\x1b[?6l";

bool TakesAnsiSequences() {
  return Capability("cup").starts_with("\x1b[");
}

}  // namespace

std::string ModesRepair() {
  std::string bytes = Capability("rmir");
  bytes += kShiftIn;
  bytes += Capability("enacs");
  bytes += Capability("rmacs");
  if (TakesAnsiSequences()) {
    bytes += kReportsOff;
    const std::string paste_off = Capability("BD");
    bytes += paste_off.empty() ? kBracketedPasteOff : paste_off;
  }
  bytes += Capability("rmkx");
  bytes += Capability("sgr0");
  bytes += Capability("op");
  bytes += Capability("smam");
  return bytes;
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
