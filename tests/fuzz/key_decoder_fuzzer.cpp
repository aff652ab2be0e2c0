// Arbitrary terminal bytes into the key decoder: it always makes progress, never waits once the
// Escape wait is over, and yields only well-formed key texts; taken as a paste, they yield no
// control byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/posix/key_decoder.h"
#include "fuzz_check.h"

using tapefront::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tapefront::DecodedInput;
  if (size == 0) return 0;
  tapefront::KeyDecoder decoder(data[0] & 1);
  decoder.ExpectCursorReport(data[0] & 2);
  decoder.AddSequence("\x1b[11^", 59);
  std::string pending(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string pasted = decoder.PastedCharacters(pending);
  Check(pasted.size() <= pending.size(), "at most one pasted character for each byte");
  for (const char character : pasted) {
    const auto code = static_cast<unsigned char>(character);
    Check(code == 0 || (code >= 0x20 && code != 0x7F), "no control byte taken from a paste");
  }
  while (!pending.empty()) {
    DecodedInput input = decoder.Decode(pending, true);
    if (input.kind == DecodedInput::Kind::kNeedMore) {
      input = decoder.Decode(pending, false);
      Check(input.kind != DecodedInput::Kind::kNeedMore, "no waiting after the Escape wait");
    }
    Check(input.length > 0 && input.length <= pending.size(), "progress");
    if (input.kind == DecodedInput::Kind::kKey) {
      const std::string& key = input.key;
      Check(key.size() == 1 || (key.size() == 2 && key[0] == '\0'),
            "a key text of one character or NUL and a scan code");
      Check(key[0] != '\0' || key.size() == 2, "no lone NUL");
    }
    pending.erase(0, input.length);
  }
  return 0;
}
