// The whole program on the in-memory console, driven by arbitrary key sequences. After every
// key: the label fits, the drive is A: or B:, the stack stays shallow, and while the label holds
// had no control character the main screen's frames stand.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/shared_values.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/memory_console.h"
#include "fuzz_check.h"

namespace {

using tapefront::ExtendedKey;
using tapefront::fuzz::Check;

// Bytes 0xF0 and up stand for the extended keys; a status byte follows 0xFF; 0xEF starts a paste
// of as many of the bytes after the next as it says.
std::string KeyOf(std::uint8_t byte) {
  namespace scan = tapefront::scan;
  static const int kScanCodes[] = {
      scan::kShiftTab, scan::kUp,     scan::kDown,   scan::kLeft, scan::kRight,
      scan::kF1,       scan::kF10,    scan::kF11,    scan::kHome, scan::kEnd,
      scan::kInsert,   scan::kDelete, scan::kCtrlAt, 30,          48,  // Alt-A, Alt-B
  };
  if (byte >= 0xF0 && byte < 0xFF) return ExtendedKey(kScanCodes[byte - 0xF0]);
  return std::string(1, static_cast<char>(byte));
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32) return true;
  }
  return false;
}

bool FramesStand(const tapefront::Screen& screen) {
  const int corners[][2] = {{2, 8}, {9, 7}, {9, 26}, {15, 30}, {15, 55}};
  for (const auto& corner : corners) {
    if (screen.At(corner[0], corner[1]).glyph != 218) return false;
  }
  return screen.At(5, 72).glyph == 217 && screen.At(12, 69).glyph == 217;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tapefront::MemoryConsole console;
  std::vector<bool> pastes;  // for each key typed, whether it is a paste
  for (std::size_t at = 0; at < size; ++at) {
    if (data[at] == 0xFF && at + 1 < size) {
      console.ScriptCommandResult({data[at + 1] & 3, (data[at + 1] >> 2) & 1 ? 9 : 0});
      ++at;
    } else if (data[at] == 0xEF && at + 1 < size) {
      const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
      console.Type(
          tapefront::PasteKey(std::string(reinterpret_cast<const char*>(data + at + 2), length)));
      pastes.push_back(true);
      at += 1 + length;
    } else {
      console.Type(KeyOf(data[at]));
      pastes.push_back(false);
    }
  }
  const char* base = reinterpret_cast<const char*>(__builtin_frame_address(0));
  bool label_held_control = false;
  std::size_t keys_handed = 0;
  bool control_before_last_key = false;
  console.OnKey([&] {
    using namespace tapefront;
    const bool control = HasControlCharacter(VolumeLabel);
    if (keys_handed > 0 && pastes[keys_handed - 1])
      Check(!control || control_before_last_key, "no control character from a paste");
    control_before_last_key = control;
    ++keys_handed;
    Check(VolumeLabel.size() <= 40, "a label of at most 40 characters");
    Check(DriveSpec == "A:" || DriveSpec == "B:", "the drive A: or B:");
    // Dispatcher, start-backup box, drive box at the deepest: a few kilobytes of stack at most.
    const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
    Check(base - here < 64 * 1024, "a shallow call nesting");
    const Screen& screen = console.screen();
    const bool main_screen = screen.At(3, 10).glyph == 'W' && screen.At(1, 1).glyph == ' ';
    // A control character moves or clears as it is written, and what it overwrote stays.
    label_held_control |= HasControlCharacter(VolumeLabel);
    if (main_screen && !label_held_control)
      Check(FramesStand(screen), "the frames of the main screen");
  });
  try {
    tapefront::RunProgram();
  } catch (const tapefront::ProgramEnded& ended) {
    Check(ended.exit_code == 0, "exit code 0");
  } catch (const tapefront::KeysExhausted&) {
  }
  // A fatal failure is not caught: it reaches libFuzzer as a crash.
  return 0;
}
