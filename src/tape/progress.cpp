// The progress line: drawn with a carriage return over itself, never wider than the terminal,
// so that it never wraps onto a second line.
#include "tape/progress.h"

#include <cstdio>

#include "tape/display_text.h"
#include "tape/output_terminal.h"

namespace tapefront::tape {
namespace {

constexpr int kBarWidth = 20;
constexpr auto kFirstDraw = std::chrono::seconds(1);
// Both the shortest time between two draws in Update and the period of Ticker.
constexpr auto kRedraw = std::chrono::milliseconds(100);

std::string Amount(std::uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

std::string FormatProgress(std::string_view verb, std::string_view item, std::uintmax_t done,
                           std::uintmax_t total, double elapsed_seconds, int width) {
  // No bytes to do counts as finished, which also avoids dividing by zero. The min keeps the bar
  // within its width when `done` runs past `total`.
  const double part =
      total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
  // Rounded down, so the last mark appears only at the very end: 99% fills 19 of 20.
  const int filled = static_cast<int>(part * kBarWidth);
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " [%s%s] %3d%%  %s of %s MB",
                std::string(static_cast<std::size_t>(filled), '#').c_str(),
                std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(),
                static_cast<int>(part * 100), Amount(done).c_str(), Amount(total).c_str());
  std::string right = numbers;
  // Assumes the rest goes at the average speed so far: 10 seconds for 1 of 4 MB leaves 30, shown
  // as 0:30. `done` must be above zero for the division and below `total` for the unsigned
  // subtraction.
  if (elapsed_seconds >= 1 && done > 0 && done < total) {
    const auto left = static_cast<long>(
        elapsed_seconds * static_cast<double>(total - done) / static_cast<double>(done) + 0.5);
    char time_left[32];
    std::snprintf(time_left, sizeof time_left, "  %ld:%02ld left", left / 60, left % 60);
    right += time_left;
  }
  // What is left for the item after the free last column, the verb, a blank and the numbers. At
  // width 80, "Reading" (7) and 54 columns of numbers leave 17.
  const int room = width - 1 - DisplayWidth(verb) - 1 - static_cast<int>(right.size());
  std::string line(verb);
  if (room > 0) {
    line += ' ';
    // Made visible before it is cut, so that the width is measured on what is printed; the padding
    // holds the bar in place as names change.
    line += PadToWidth(KeepEnd(VisibleText(item), room), room);
  }
  line += right;
  // A terminal too narrow for the numbers gets as much of them as fits, still on one line.
  if (room <= 0 && width > 1)
    line.resize(std::min(line.size(), static_cast<std::size_t>(width - 1)));
  return line;
}

ProgressLine::ProgressLine(std::string verb, std::uintmax_t total, bool shown)
    : verb_(std::move(verb)), total_(total), shown_(shown) {}

ProgressLine::~ProgressLine() {
  const std::lock_guard lock(mutex_);
  Erase();
}

bool ProgressLine::StandardOutputIsTerminal() {
  return ProgressLineShown();
}

void ProgressLine::Update(std::string_view item, std::uintmax_t done) {
  if (!shown_) return;
  const std::lock_guard lock(mutex_);
  // Stored even when nothing is drawn now, so that a redraw from Print shows the latest state.
  item_ = item;
  done_ = done;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kFirstDraw || now - drawn_at_ < kRedraw) return;
  drawn_at_ = now;
  Draw();
}

void ProgressLine::Print(const std::string& line) {
  const std::lock_guard lock(mutex_);
  // Erase clears the flag, so it is remembered first. The redraw puts the progress line back below
  // the printed one, and a line that was not showing stays away.
  const bool was_on_screen = on_screen_;
  Erase();
  std::fputs((line + "\n").c_str(), stdout);
  if (was_on_screen) Draw();
  std::fflush(stdout);
}

// Takes no lock itself: Update and Print already hold the mutex, which is not recursive.
void ProgressLine::Draw() {
  const std::chrono::duration<double> elapsed = Clock::now() - start_;
  const std::string text =
      FormatProgress(verb_, item_, done_, total_, elapsed.count(), StandardOutputColumns());
  // The escape sequence clears what a longer earlier line left to the right. Without a newline,
  // the flush is what brings the text out.
  std::fputs(("\r" + text + "\x1b[K").c_str(), stdout);
  std::fflush(stdout);
  on_screen_ = true;
}

void ProgressLine::Erase() {
  if (!on_screen_) return;
  std::fputs("\r\x1b[K", stdout);
  std::fflush(stdout);
  on_screen_ = false;
}

Ticker::Ticker(std::function<void()> tick) {
  // Started so that the signals that end us reach the main thread, whose waits they are meant
  // to cut short.
  StartQuietly([&] {
    thread_ = std::thread([this, tick = std::move(tick)] {
      std::unique_lock lock(mutex_);
      // False means a tenth of a second passed without a stop, so the first tick comes after one
      // period, not at once.
      while (!wake_.wait_for(lock, kRedraw, [this] { return stop_; })) {
        // Released during the tick, so the destructor can set `stop_` meanwhile; the next wait
        // tests it before sleeping.
        lock.unlock();
        tick();
        lock.lock();
      }
    });
  });
}

Ticker::~Ticker() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // Waits for a tick still running, so whatever `tick` uses must outlive the Ticker.
  thread_.join();
}

}  // namespace tapefront::tape
