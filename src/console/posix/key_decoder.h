// Turns the bytes a terminal sends into key texts: one character for a character key, NUL and the
// PC scan code for an extended key. Pure: the Escape timeout comes in as `more_may_follow`.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"

namespace tapefront {

struct DecodedInput {
  enum class Kind {
    kKey,           // `key` holds the key text
    kNeedMore,      // the bytes so far begin a sequence; wait for more
    kDropped,       // a sequence or byte that is no key; skip `length` bytes
    kCursorReport,  // the terminal's answer to a cursor position query
    kModeReport,    // its answer to a private mode query: mode in `row`, state in `column`
    kPasteStart,    // the start of pasted text, which runs up to kPasteEnd
  };
  Kind kind = Kind::kNeedMore;
  std::size_t length = 0;
  std::string key;
  int row = 0;
  int column = 0;
};

// The PC scan code of `scan_code` held with `modifier`, as xterm encodes it: 1 plus 1 for Shift,
// 2 for Alt, 4 for Ctrl, 8 for Meta. Only one of Shift, Ctrl and Alt alone has a PC code (Shift
// with a cursor or editing key the key's own); 0 for a combination without one.
int ModifiedScanCode(int scan_code, int modifier);

// What ends pasted text, which a terminal in bracketed paste mode sends whole between the start
// and this end.
inline constexpr std::string_view kPasteEnd = "\x1b[201~";

class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // A terminal's own sequence for an extended key, as its terminfo entry names it.
  void AddSequence(std::string sequence, int scan_code);
  // The terminal's own sequences of every extended key its terminfo entry names: `capability`
  // gives the string of a terminfo name, empty where the terminal has none.
  void AddTerminfoKeys(const std::function<std::string(const char*)>& capability);

  // While the program waits for the answer to a cursor position query, "CSI row ; column R" is
  // that answer rather than a modified F3, and "CSI ? mode ; state $ y" a mode query's answer.
  void ExpectCursorReport(bool expect) { expect_cursor_report_ = expect; }

  // Decodes the front of `pending`. With `more_may_follow` false (the Escape timeout passed), a
  // lone Escape is the Escape key and an unfinished sequence is dropped.
  DecodedInput Decode(std::string_view pending, bool more_may_follow) const;

  // The characters of pasted text (without its start and end) for PasteKey: typed characters as
  // the keys they would be, everything else (control bytes, sequences, characters the code page
  // lacks, broken UTF-8) as kRefusedInPaste, one for each.
  std::string PastedCharacters(std::string_view pasted) const;

 private:
  DecodedInput DecodeEscape(std::string_view pending, bool more_may_follow) const;
  DecodedInput DecodeMultibyte(std::string_view pending, bool more_may_follow) const;

  bool utf8_;
  bool expect_cursor_report_ = false;
  std::vector<std::pair<std::string, int>> sequences_;
};

}  // namespace tapefront
