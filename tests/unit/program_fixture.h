// Runs the whole program on the in-memory console with scripted keys, and names the keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/memory_console.h"

namespace tapefront::test_support {

inline const std::string kTab = "\t";
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kEscape = "\x1b";
// Extended keys have no character of their own, so their texts are built from scan codes in the
// same way as the program's input.
inline const std::string kShiftTab = ExtendedKey(scan::kShiftTab);
inline const std::string kUp = ExtendedKey(scan::kUp);
inline const std::string kDown = ExtendedKey(scan::kDown);
inline const std::string kLeft = ExtendedKey(scan::kLeft);
inline const std::string kF1 = ExtendedKey(scan::kF1);

// At most one of the three is set, because each comes from its own catch clause. If RunProgram
// simply returned, all would keep their initial values.
struct Outcome {
  std::optional<int> exit_code;  // the program ended through EndProgram
  std::optional<FatalRaised> fatal;
  bool waiting = false;  // it waited for a key after the last one
};

inline Outcome RunProgramWith(MemoryConsole& console, const std::vector<std::string>& keys) {
  // The keys must be queued before the start, since RunProgram does not return between them.
  // Asking for one more than were typed throws KeysExhausted, which is how a test stops the
  // program at a waiting screen.
  console.Type(keys);
  Outcome outcome;
  try {
    RunProgram();
  } catch (const ProgramEnded& ended) {
    outcome.exit_code = ended.exit_code;
  } catch (const FatalRaised& fatal) {
    outcome.fatal = fatal;
  } catch (const KeysExhausted&) {
    outcome.waiting = true;
  }
  return outcome;
}

inline std::vector<std::string> Keys(std::string_view characters) {
  std::vector<std::string> keys;
  for (char c : characters) keys.emplace_back(1, c);
  return keys;
}

// Both operands are standard types, so argument-dependent lookup does not find this operator; a
// test has to bring this namespace into scope to use it.
inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace tapefront::test_support
