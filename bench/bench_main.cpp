// Measures tapefront against dialog and whiptail, the tools a script would use instead, and
// against the floor, the simplest programs doing the same visible work, on the same 80x25
// pseudo-terminal: start-up, bytes per key, key latency, the Escape delay, idle cost, typed-ahead
// keys and peak memory. Prints one table; asserts nothing.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/posix/terminal_modes.h"
#include "console/posix/terminfo.h"
#include "terminal_session.h"

namespace {

using tapefront::e2e::SessionOptions;
using tapefront::e2e::TerminalSession;
using Clock = std::chrono::steady_clock;

const std::string kTab = "\t";
const std::string kBackspace = "\x7f";

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// One program under test: how to start it on a choice list and on a text field.
struct Program {
  std::string name;
  std::vector<std::string> choice;  // a two-item radio list (tapefront: its main screen)
  std::vector<std::string> field;   // a 40-wide input box (tapefront: its main screen)
  std::string to_field;             // keys from the start to the text field
  bool is_tapefront = false;
};

SessionOptions Options(const std::vector<std::string>& command) {
  SessionOptions options;
  options.command = command;
  options.shell_screen.clear();
  return options;
}

long ProcField(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::atol(field.c_str());  // utime, stime
  }
  return ticks;
}

long Wakeups(pid_t pid) {
  return ProcField(pid, "status", "voluntary_ctxt_switches:") +
         ProcField(pid, "status", "nonvoluntary_ctxt_switches:");
}

// Bytes the program writes for `key`, and the time from the key to its last byte.
std::pair<std::size_t, double> Key(TerminalSession& session, const std::string& key) {
  const std::size_t before = session.Output().size();
  const auto sent = Clock::now();
  session.Send(key);
  const double latency =
      session.Output().size() > before ? Milliseconds(session.LastOutput() - sent) : 0;
  return {session.Output().size() - before, latency};
}

struct Series {
  std::vector<double> values;
  void Add(double value) { values.push_back(value); }
  double Min() const { return *std::min_element(values.begin(), values.end()); }
  double Max() const { return *std::max_element(values.begin(), values.end()); }
  double Median() const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

using Results = std::map<std::string, Series>;  // figure -> values

// Called after each run on the choice list with the first frame and the bytes of the Down.
using Alongside = std::function<void(const std::string& frame, const std::string& down)>;

void Measure(const Program& program, int repeats, int idle_seconds, Results& results,
             const Alongside& alongside = {}) {
  for (int run = 0; run < repeats; ++run) {
    TerminalSession session(Options(program.choice));
    results["start to first frame (ms)"].Add(
        Milliseconds(session.LastOutput() - session.Executed()));
    const std::string frame = session.Output();
    results["bytes of the first frame"].Add(static_cast<double>(frame.size()));
    const std::string down = session.CursorKey('B');
    const std::string up = session.CursorKey('A');
    results["bytes for one Down"].Add(static_cast<double>(Key(session, down).first));
    const std::string down_bytes = session.Output().substr(frame.size());
    Key(session, up);
    Series latency;
    for (int key = 0; key < 50; ++key) latency.Add(Key(session, key % 2 ? up : down).second);
    results["key to last byte, median of 50 (ms)"].Add(latency.Median());
    results["bytes for one Tab to the next field"].Add(
        static_cast<double>(Key(session, kTab).first));
    results["peak memory VmHWM (kB)"].Add(
        static_cast<double>(ProcField(session.pid(), "status", "VmHWM:")));
    if (alongside) alongside(frame, down_bytes);
  }
  for (int run = 0; run < repeats; ++run) {
    TerminalSession session(Options(program.field));
    if (!program.to_field.empty()) session.Send(program.to_field);
    Key(session, "a");
    results["bytes for one character typed"].Add(static_cast<double>(Key(session, "b").first));
    // A lone Escape: tapefront takes it as a character of the label, the peers cancel.
    const auto sent = Clock::now();
    const std::size_t before = session.Output().size();
    session.SendWithoutWaiting("\x1b");
    session.WaitUntil([&] { return session.Output().size() > before || !session.Running(); },
                      std::chrono::seconds(3));
    results["lone Escape to its effect (ms)"].Add(Milliseconds(Clock::now() - sent));
  }
  {
    TerminalSession session(Options(program.choice));
    const pid_t pid = session.pid();
    const long ticks = CpuTicks(pid);
    const long wakeups = Wakeups(pid);
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    results["idle CPU ticks over the wait"].Add(static_cast<double>(CpuTicks(pid) - ticks));
    results["idle wake-ups over the wait"].Add(static_cast<double>(Wakeups(pid) - wakeups));
  }
  for (int run = 0; run < std::max(1, repeats / 3); ++run) {
    TerminalSession session(Options(program.field));
    if (!program.to_field.empty()) session.Send(program.to_field);
    // 10,000 keys that all take effect; the last three must stand in the field at the end.
    std::string keys;
    const std::string block =
        program.is_tapefront ? "x" + kBackspace + kTab + kTab + kTab + kTab : "x" + kBackspace;
    const int key_count = program.is_tapefront ? 6 : 2;
    for (int typed = 0; typed + key_count <= 9997; typed += key_count) keys += block;
    keys += "DON";
    const std::size_t before = session.Output().size();
    const auto sent = Clock::now();
    session.SendWithoutWaiting(keys);
    const bool done = session.WaitUntil(
        [&] {
          for (int row = 1; row <= 25; ++row) {
            if (session.Text(row).find("DON") != std::string::npos) return true;
          }
          return false;
        },
        std::chrono::seconds(20));
    session.WaitQuiet();
    const double elapsed = Milliseconds(session.LastOutput() - sent);
    results["10,000 keys typed ahead: time (ms)"].Add(done ? elapsed : -1);
    results["10,000 keys typed ahead: bytes"].Add(
        static_cast<double>(session.Output().size() - before));
    results["10,000 keys typed ahead: all taken (1 yes)"].Add(done && session.Running() ? 1 : 0);
  }
}

// A paste of 1 MB of text lines into the label field: tapefront takes the first 40 characters
// that are no line ends and rings once for the rest. The peers have no such figure.
void MeasurePaste(int repeats, Results& results) {
  std::string text;
  while (text.size() < 1000000) text += "a line of pasted text, with its line end\n";
  const std::string paste = "\x1b[200~" + text + "\x1b[201~";
  for (int run = 0; run < std::max(1, repeats / 3); ++run) {
    TerminalSession session(Options({TAPEFRONT_BINARY}));
    session.Send(kTab);
    const std::size_t before = session.Output().size();
    const int bells = session.Bells();
    const auto sent = Clock::now();
    // Written as fast as the terminal takes it: tapefront writes next to nothing meanwhile.
    for (std::string_view rest = paste; !rest.empty();) {
      const ssize_t written = write(session.master(), rest.data(), rest.size());
      if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
      pollfd room{session.master(), POLLOUT, 0};
      if (written <= 0) poll(&room, 1, 100);
    }
    const bool done =
        session.WaitUntil([&] { return session.Bells() > bells; }, std::chrono::seconds(60));
    session.WaitQuiet();
    results["1 MB pasted into the label: time (ms)"].Add(
        done ? Milliseconds(session.LastOutput() - sent) : -1);
    results["1 MB pasted into the label: bytes"].Add(
        static_cast<double>(session.Output().size() - before));
  }
}

// One run of the floor programs in the same harness: the first writes tapefront's first frame
// and blocks in read(), the second answers each key with the bytes tapefront wrote for a Down,
// the third is the first after loading the terminfo entry through the shared terminal library.
void MeasureFloor(const std::string& frame, const std::string& reply, Results& floor,
                  Results& floor_terminfo) {
  for (auto [binary, results] :
       {std::pair{FLOOR_FRAME_BINARY, &floor}, std::pair{FLOOR_TERMINFO_BINARY, &floor_terminfo}}) {
    TerminalSession session(Options({binary, frame}));
    (*results)["start to first frame (ms)"].Add(
        Milliseconds(session.LastOutput() - session.Executed()));
    (*results)["peak memory VmHWM (kB)"].Add(
        static_cast<double>(ProcField(session.pid(), "status", "VmHWM:")));
  }
  TerminalSession session(Options({FLOOR_KEY_BINARY, frame, reply}));
  Series latency;
  for (int key = 0; key < 50; ++key)
    latency.Add(Key(session, session.CursorKey(key % 2 ? 'A' : 'B')).second);
  floor["key to last byte, median of 50 (ms)"].Add(latency.Median());
}

// The shortest streams found by hand that bring xterm-256color to tapefront's main screen and
// through a Tab and a Down, with the terminal's own moves, colours and "rep" for single-byte
// glyphs: a reference, not a proof that nothing shorter exists. The first frame's counts the
// screen after the take-over, and the take-over as tapefront writes it: what it puts right
// there any program doing the same must write too.
void AddByteFloor(Results& floor) {
  constexpr int kShortestScreen = 1270;
  tapefront::LoadTerminfo("xterm-256color");
  const std::size_t take_over = tapefront::TerminalModes::TakeOverBytes(25).size();
  floor["bytes of the first frame"].Add(static_cast<double>(kShortestScreen + take_over));
  floor["bytes for one Tab to the next field"].Add(473);
  floor["bytes for one Down"].Add(15);
}

std::string Format(double value) {
  char text[32];
  if (value == static_cast<long>(value))
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  else
    std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 10;
  int idle_seconds = 10;
  for (int at = 1; at < argc; ++at) {
    const std::string argument = argv[at];
    if (argument == "--quick") {
      repeats = 3;
      idle_seconds = 2;
    }
  }
  const std::vector<Program> programs = {
      {"tapefront", {TAPEFRONT_BINARY}, {TAPEFRONT_BINARY}, kTab, true},
      {"dialog",
       {"dialog", "--radiolist", "Drive", "10", "40", "2", "A:", "", "on", "B:", "", "off"},
       {"dialog", "--inputbox", "Volume Label", "8", "44"},
       "",
       false},
      {"whiptail",
       {"whiptail", "--radiolist", "Drive", "10", "40", "2", "A:", "", "on", "B:", "", "off"},
       {"whiptail", "--inputbox", "Volume Label", "8", "44"},
       "",
       false},
  };
  std::map<std::string, Results> all;
  std::vector<std::string> order;
  for (const auto& program : programs) {
    std::fprintf(stderr, "measuring %s...\n", program.name.c_str());
    Alongside floors;
    if (program.is_tapefront) {
      floors = [&all](const std::string& frame, const std::string& down) {
        MeasureFloor(frame, down, all["floor"], all["floor with terminfo"]);
      };
    }
    Measure(program, repeats, idle_seconds, all[program.name], floors);
    if (program.is_tapefront) MeasurePaste(repeats, all[program.name]);
  }
  AddByteFloor(all["floor"]);
  for (const auto& [figure, series] : all["tapefront"]) order.push_back(figure);

  std::printf(
      "| figure | tapefront min / median / max | floor | floor with terminfo | dialog | whiptail "
      "| tapefront / floor | tapefront / floor with terminfo | tapefront / best peer |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& figure : order) {
    const Series& ours = all["tapefront"][figure];
    // A figure only tapefront has (the paste) leaves the peers' columns empty.
    const bool peers = all["dialog"].contains(figure) && all["whiptail"].contains(figure);
    const double dialog = peers ? all["dialog"][figure].Median() : -1;
    const double whiptail = peers ? all["whiptail"][figure].Median() : -1;
    const bool lower_is_better = figure.find("all taken") == std::string::npos;
    double best = lower_is_better ? std::min(dialog, whiptail) : std::max(dialog, whiptail);
    if (lower_is_better && (dialog < 0 || whiptail < 0)) best = std::max(dialog, whiptail);
    const std::string ratio = best > 0 ? Format(ours.Median() / best) : "-";
    // A floor's median and tapefront's ratio to it; "-" where that floor has no such figure.
    auto floor_of = [&](const char* name) -> std::pair<std::string, std::string> {
      const auto found = all[name].find(figure);
      if (found == all[name].end()) return {"-", "-"};
      const double median = found->second.Median();
      return {Format(median), Format(ours.Median() / median)};
    };
    const auto [floor, floor_ratio] = floor_of("floor");
    const auto [terminfo, terminfo_ratio] = floor_of("floor with terminfo");
    std::printf("| %s | %s / %s / %s | %s | %s | %s | %s | %s | %s | %s |\n", figure.c_str(),
                Format(ours.Min()).c_str(), Format(ours.Median()).c_str(),
                Format(ours.Max()).c_str(), floor.c_str(), terminfo.c_str(),
                peers ? Format(dialog).c_str() : "-", peers ? Format(whiptail).c_str() : "-",
                floor_ratio.c_str(), terminfo_ratio.c_str(), ratio.c_str());
  }
  std::printf(
      "\n%d runs each (typed-ahead and paste: %d), idle wait %d s, TERM=xterm-256color, C.UTF-8.\n",
      repeats, std::max(1, repeats / 3), idle_seconds);
  return 0;
}
