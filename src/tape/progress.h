// How far a long piece of work has come, on one line that is rewritten in place: what is being
// done, a bar, the percentage, the bytes, and the time left once it can be told. Only on a
// terminal, and only once the work has taken a second; elsewhere the lines printed are all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tapefront::tape {

// The line for `width` columns, e.g. "Reading DOCS\A.TXT [#####.....]  50%  0.7 of 1.4 MB  0:09
// left".
std::string FormatProgress(std::string_view verb, std::string_view item, std::uintmax_t done,
                           std::uintmax_t total, double elapsed_seconds, int width);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // `shown` false: Update does nothing and Print prints, as when output is not a terminal.
  ProgressLine(std::string verb, std::uintmax_t total, bool shown = StandardOutputIsTerminal());
  ~ProgressLine();  // erases the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Safe from any thread.
  void Update(std::string_view item, std::uintmax_t done);
  // A line of its own above the progress line.
  void Print(const std::string& line);

  static bool StandardOutputIsTerminal();

 private:
  void Draw();  // with mutex_ held
  void Erase();

  const std::string verb_;
  const std::uintmax_t total_;
  const bool shown_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_at_{};
  std::mutex mutex_;
  std::string item_;
  std::uintmax_t done_ = 0;
  bool on_screen_ = false;
};

// Calls `tick` on a thread of its own every tenth of a second until it is destroyed.
class Ticker {
 public:
  explicit Ticker(std::function<void()> tick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace tapefront::tape
