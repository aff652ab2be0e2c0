// Arbitrary console key events into the key mapping: every event yields no key, one character,
// or NUL and a scan code (0 for a refused character), and a key release never yields a key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/windows/key_mapping.h"
#include "fuzz_check.h"

using tapefront::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Nine bytes an event: down flag, virtual key, character, control keys.
  for (; size >= 9; data += 9, size -= 9) {
    tapefront::ConsoleKeyEvent event;
    event.key_down = (data[0] & 1) != 0;
    event.virtual_key = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
    event.character = static_cast<char16_t>(data[3] | (data[4] << 8));
    event.control_keys =
        static_cast<std::uint32_t>(data[5] | (data[6] << 8) | (data[7] << 16) | (data[8] << 24));
    const std::string key = tapefront::KeyTextOf(event);
    Check(key.size() <= 1 || (key.size() == 2 && key[0] == '\0'),
          "no key, one character, or NUL and a scan code");
    Check(key.size() != 1 || key[0] != '\0', "no lone NUL");
    Check(event.key_down || key.empty(), "no key on a release");
  }
  return 0;
}
