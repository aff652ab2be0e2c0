// The key decoder: control bytes, UTF-8, CSI and SS3 sequences, Alt combinations, and the
// terminal's own key strings.
#include "console/posix/key_decoder.h"

#include <algorithm>
#include <charconv>

#include "console/cp437.h"
#include "console/keys.h"

namespace tapefront {
namespace {

using Kind = DecodedInput::Kind;

constexpr char kEscape = '\x1b';

DecodedInput Key(std::size_t length, std::string key) {
  return {Kind::kKey, length, std::move(key)};
}
DecodedInput Dropped(std::size_t length) {
  return {Kind::kDropped, length, {}};
}
DecodedInput NeedMore() {
  return {Kind::kNeedMore, 0, {}};
}

// A typed character beyond ASCII: its code page byte, or a key the label box refuses.
DecodedInput TypedCharacter(std::size_t length, char32_t character) {
  const auto byte = Cp437FromUnicode(character);
  return Key(length, byte ? std::string(1, static_cast<char>(*byte)) : kRefusedCharacterKey);
}

// CSI and SS3 final bytes without parameters.
int ScanCodeOfFinal(char final_byte) {
  switch (final_byte) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF2;
    case 'R': return scan::kF3;
    case 'S': return scan::kF4;
    case 'a': return scan::kUp;  // rxvt's Shift-Up, -Down, -Right and -Left: the arrows' own codes
    case 'b': return scan::kDown;
    case 'c': return scan::kRight;
    case 'd': return scan::kLeft;
    default: return 0;
  }
}

// The number of a "CSI n ~" key.
int ScanCodeOfTilde(int number) {
  switch (number) {
    case 1:
    case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4:
    case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 11: return scan::kF1;
    case 12: return scan::kF2;
    case 13: return scan::kF3;
    case 14: return scan::kF4;
    case 15: return scan::kF5;
    case 17: return scan::kF6;
    case 18: return scan::kF7;
    case 19: return scan::kF8;
    case 20: return scan::kF9;
    case 21: return scan::kF10;
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return 0;
  }
}

struct CsiParameters {
  std::vector<int> numbers;
  bool plain = true;  // only digits and ';'
};

CsiParameters ParseParameters(std::string_view text) {
  CsiParameters parameters;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(start, end - start);
    int value = 0;
    if (!field.empty()) {
      auto [rest, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (error != std::errc{} || rest != field.data() + field.size()) parameters.plain = false;
    }
    parameters.numbers.push_back(value);
    start = end + 1;
  }
  return parameters;
}

// "CSI parameters intermediates final", already known to be complete.
DecodedInput DecodeCsi(std::string_view sequence, std::string_view parameter_text,
                       bool has_intermediates, bool expect_report) {
  const char final_byte = sequence.back();
  const CsiParameters parameters = ParseParameters(parameter_text);
  if (has_intermediates || !parameters.plain) return Dropped(sequence.size());
  const auto& numbers = parameters.numbers;
  if (final_byte == '~' && numbers.size() == 1 && numbers[0] == 200)
    return {Kind::kPasteStart, sequence.size(), {}};
  if (expect_report && final_byte == 'R' && numbers.size() == 2) {
    return {Kind::kCursorReport, sequence.size(), {}, numbers[0], numbers[1]};
  }
  if (numbers.size() > 2) return Dropped(sequence.size());
  int scan_code = 0;
  if (final_byte == '~') {
    scan_code = ScanCodeOfTilde(numbers[0]);
  } else if (final_byte == 'Z') {
    scan_code = numbers.size() == 1 ? scan::kShiftTab : 0;
  } else if (numbers[0] <= 1) {
    scan_code = ScanCodeOfFinal(final_byte);
  }
  if (numbers.size() == 2) scan_code = ModifiedScanCode(scan_code, numbers[1]);
  if (scan_code == 0) return Dropped(sequence.size());
  return Key(sequence.size(), ExtendedKey(scan_code));
}

struct TerminfoKey {
  const char* capability;
  int scan_code;
};

// The terminfo names of the keys the PC keyboard reports by scan code; kri and kind are Shift-Up
// and Shift-Down, which give Up's and Down's codes.
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", scan::kUp},     {"kcud1", scan::kDown},    {"kcub1", scan::kLeft},
    {"kcuf1", scan::kRight},  {"khome", scan::kHome},    {"kend", scan::kEnd},
    {"kpp", scan::kPageUp},   {"knp", scan::kPageDown},  {"kich1", scan::kInsert},
    {"kdch1", scan::kDelete}, {"kcbt", scan::kShiftTab}, {"kf1", scan::kF1},
    {"kf2", scan::kF2},       {"kf3", scan::kF3},        {"kf4", scan::kF4},
    {"kf5", scan::kF5},       {"kf6", scan::kF6},        {"kf7", scan::kF7},
    {"kf8", scan::kF8},       {"kf9", scan::kF9},        {"kf10", scan::kF10},
    {"kf11", scan::kF11},     {"kf12", scan::kF12},      {"kri", scan::kUp},
    {"kind", scan::kDown},
};

// The cursor and editing keys by the stem of ncurses' extended names, which add the modifier in
// xterm's code: "kLFT5" is Ctrl-Left, "kLFT3" Alt-Left; the stem alone is Shift-Left.
constexpr TerminfoKey kModifiableTerminfoKeys[] = {
    {"kLFT", scan::kLeft},     {"kRIT", scan::kRight}, {"kEND", scan::kEnd},
    {"kNXT", scan::kPageDown}, {"kHOM", scan::kHome},  {"kPRV", scan::kPageUp},
    {"kUP", scan::kUp},        {"kDN", scan::kDown},   {"kIC", scan::kInsert},
    {"kDC", scan::kDelete},
};
// The modifiers the PC keyboard has codes for with these keys: Shift, Ctrl and Alt.
constexpr int kKeyModifiers[] = {2, 5, 3};

// "CSI ? mode ; state $ y" (DECRPM).
DecodedInput DecodeModeReport(std::size_t length, std::string_view parameter_text) {
  const CsiParameters parameters = ParseParameters(parameter_text);
  if (!parameters.plain || parameters.numbers.size() != 2) return Dropped(length);
  return {Kind::kModeReport, length, {}, parameters.numbers[0], parameters.numbers[1]};
}

}  // namespace

int ModifiedScanCode(int scan_code, int modifier) {
  if (modifier == 1) return scan_code;
  const ExtendedKeyCodes* codes = ExtendedKeyCodesOf(scan_code);
  if (codes == nullptr) return 0;
  // Shift with a grey cursor or editing key gives the key's own code on a PC keyboard.
  if (modifier == 2) return codes->shift != 0 ? codes->shift : scan_code;
  if (modifier == 5) return codes->ctrl;
  if (modifier == 3) return codes->alt;
  return 0;
}

void KeyDecoder::AddSequence(std::string sequence, int scan_code) {
  if (sequence.size() >= 2 && sequence[0] == kEscape)
    sequences_.emplace_back(std::move(sequence), scan_code);
}

// A name the terminal lacks gives an empty string, which AddSequence passes over.
void KeyDecoder::AddTerminfoKeys(const std::function<std::string(const char*)>& capability) {
  for (const auto& key : kTerminfoKeys) AddSequence(capability(key.capability), key.scan_code);
  for (const int modifier : kKeyModifiers) {
    const std::string suffix = modifier == 2 ? std::string() : std::to_string(modifier);
    for (const auto& key : kModifiableTerminfoKeys) {
      AddSequence(capability((key.capability + suffix).c_str()),
                  ModifiedScanCode(key.scan_code, modifier));
    }
  }
}

DecodedInput KeyDecoder::Decode(std::string_view pending, bool more_may_follow) const {
  if (pending.empty()) return NeedMore();
  const auto byte = static_cast<unsigned char>(pending[0]);
  if (byte == kEscape) return DecodeEscape(pending, more_may_follow);
  if (byte == 0x7F || byte == 0x08) return Key(1, "\x08");   // BS and DEL are both Backspace
  if (byte == 0) return Key(1, ExtendedKey(scan::kCtrlAt));  // as the PC keyboard gives it
  if (byte < 0x80) return Key(1, std::string(1, static_cast<char>(byte)));
  return DecodeMultibyte(pending, more_may_follow);
}

std::string KeyDecoder::PastedCharacters(std::string_view pasted) const {
  std::string characters;
  characters.reserve(pasted.size());
  while (!pasted.empty()) {
    const auto byte = static_cast<unsigned char>(pasted[0]);
    std::size_t length = 1;
    char character = kRefusedInPaste;
    if (byte >= 0x80) {
      const DecodedInput input = DecodeMultibyte(pasted, false);
      length = std::max<std::size_t>(input.length, 1);
      if (input.kind == Kind::kKey && input.key.size() == 1) character = input.key[0];
    } else if (byte >= 0x20 && byte != 0x7F) {
      character = static_cast<char>(byte);
    }
    characters += character;
    pasted.remove_prefix(length);
  }
  return characters;
}

DecodedInput KeyDecoder::DecodeEscape(std::string_view pending, bool more_may_follow) const {
  // The terminal's own key strings first: they may be of any shape.
  bool could_grow = false;
  const std::pair<std::string, int>* longest = nullptr;
  for (const auto& entry : sequences_) {
    const std::string& sequence = entry.first;
    if (pending.starts_with(sequence)) {
      if (longest == nullptr || sequence.size() > longest->first.size()) longest = &entry;
    } else if (sequence.starts_with(pending)) {
      could_grow = true;
    }
  }
  if (could_grow && more_may_follow) return NeedMore();
  if (longest != nullptr) return Key(longest->first.size(), ExtendedKey(longest->second));

  if (pending.size() == 1) return more_may_follow ? NeedMore() : Key(1, "\x1b");
  const char second = pending[1];
  if (second == '[') {
    if (pending.size() >= 3 && pending[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
      if (pending.size() == 3) return more_may_follow ? NeedMore() : Dropped(3);
      const char letter = pending[3];
      if (letter >= 'A' && letter <= 'E') return Key(4, ExtendedKey(scan::kF1 + (letter - 'A')));
      return Dropped(4);
    }
    std::size_t at = 2;
    while (at < pending.size() && pending[at] >= 0x30 && pending[at] <= 0x3F) ++at;
    const std::size_t parameters_end = at;
    while (at < pending.size() && pending[at] >= 0x20 && pending[at] <= 0x2F) ++at;
    if (at == pending.size()) return more_may_follow ? NeedMore() : Dropped(pending.size());
    const auto final_byte = static_cast<unsigned char>(pending[at]);
    if (final_byte < 0x40 || final_byte > 0x7E) return Dropped(at);  // broken off: skip what came
    if (expect_cursor_report_ && final_byte == 'y' && pending[2] == '?' &&
        pending.substr(parameters_end, at - parameters_end) == "$") {
      return DecodeModeReport(at + 1, pending.substr(3, parameters_end - 3));
    }
    return DecodeCsi(pending.substr(0, at + 1), pending.substr(2, parameters_end - 2),
                     at != parameters_end, expect_cursor_report_);
  }
  if (second == 'O') {
    if (pending.size() == 2) return more_may_follow ? NeedMore() : Dropped(2);
    if (pending[2] == 'M') return Key(3, "\r");  // keypad Enter
    // Some terminals put the modifier between SS3 and the final byte: "ESC O 5 D".
    std::size_t at = 2;
    int modifier = 1;
    if (pending[at] >= '1' && pending[at] <= '9') {
      modifier = pending[at] - '0';
      if (++at == pending.size()) return more_may_follow ? NeedMore() : Dropped(at);
    }
    const int scan_code = ModifiedScanCode(ScanCodeOfFinal(pending[at]), modifier);
    return scan_code != 0 ? Key(at + 1, ExtendedKey(scan_code)) : Dropped(at + 1);
  }
  if (second >= 'a' && second <= 'z') return Key(2, ExtendedKey(kLetterScanCodes[second - 'a']));
  if (second >= 'A' && second <= 'Z') return Key(2, ExtendedKey(kLetterScanCodes[second - 'A']));
  if (second >= '0' && second <= '9') return Key(2, ExtendedKey(AltDigitScanCode(second)));
  if (second > 0x20 && second < 0x7F) return Dropped(2);  // an Alt combination no PC key has
  return Key(1, "\x1b");                                  // Escape, then a key of its own
}

DecodedInput KeyDecoder::DecodeMultibyte(std::string_view pending, bool more_may_follow) const {
  const auto lead = static_cast<unsigned char>(pending[0]);
  if (!utf8_) {
    // A single-byte locale: take the byte as Latin-1; 0x80-0x9F are controls, no characters.
    return lead >= 0xA0 ? TypedCharacter(1, lead) : Dropped(1);
  }
  std::size_t length = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return Dropped(1);
  }
  for (std::size_t at = 1; at < length; ++at) {
    if (at == pending.size()) return more_may_follow ? NeedMore() : Dropped(at);
    const auto next = static_cast<unsigned char>(pending[at]);
    if ((next & 0xC0) != 0x80) return Dropped(at);
    code = (code << 6) | (next & 0x3F);
  }
  const bool character = code >= 0xA0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return character ? TypedCharacter(length, code) : Dropped(length);
}

}  // namespace tapefront
