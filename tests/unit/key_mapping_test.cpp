// Console key events to key texts, as a table: the virtual key decides, characters go through
// code page 437, modified extended keys get the PC's own codes.
#include "console/windows/key_mapping.h"

#include <gtest/gtest.h>

#include "console/keys.h"

namespace tapefront {
namespace {

namespace k = console_keys;

constexpr std::uint32_t kShift = k::kShift;
constexpr std::uint32_t kCtrl = k::kLeftCtrl;
constexpr std::uint32_t kAlt = k::kLeftAlt;
// Windows reports AltGr as right Alt together with left Ctrl. The pair has to be recognised as
// such, or a character typed with AltGr would be taken for an Alt or Ctrl combination.
constexpr std::uint32_t kAltGr = k::kRightAlt | k::kLeftCtrl;

struct Case {
  const char* name;
  // The values are, in order: whether the key went down, the virtual key, the UTF-16 character and
  // the modifier state.
  ConsoleKeyEvent event;
  // An empty text means that the event gives no key at all. That differs from
  // kRefusedCharacterKey, which reports a typed character that has no byte.
  std::string key;
};

std::string Ext(int scan_code) {
  return ExtendedKey(scan_code);
}

TEST(KeyMappingTest, EventsToKeyTexts) {
  // Function keys run in blocks: for F1 to F10, Shift starts at 84, Ctrl at 94 and Alt at 104, so
  // Alt with F4 is 104 + 3 = 107. F11 and F12 have pairs of their own from 133 on. Q gives Ext(16)
  // with Alt but its character with AltGr. An emoji arrives as two events; the first half is
  // refused and the second is silent, so one character is refused once. Shift with cursor up gives
  // nothing here, whereas the terminal decoder gives the plain key's code.
  const Case cases[] = {
      {"letter", {true, 'A', u'a', 0}, "a"},
      {"capital", {true, 'A', u'A', kShift}, "A"},
      {"tab", {true, k::kTab, u'\t', 0}, "\t"},
      {"shift-tab", {true, k::kTab, u'\t', kShift}, Ext(15)},
      {"enter", {true, k::kReturn, u'\r', 0}, "\r"},
      {"keypad enter", {true, k::kReturn, u'\r', k::kEnhanced}, "\r"},
      {"backspace", {true, k::kBack, u'\b', 0}, "\b"},
      {"ctrl-backspace", {true, k::kBack, 0x7F, kCtrl}, "\b"},
      {"escape without its character", {true, k::kEscape, 0, 0}, "\x1b"},
      {"ctrl-c as a key", {true, 'C', 0x03, kCtrl}, "\x03"},
      {"ctrl letter without character", {true, 'Z', 0, k::kRightCtrl}, "\x1a"},
      {"ctrl-@", {true, '2', 0, kCtrl}, Ext(3)},
      {"up", {true, k::kUp, 0, k::kEnhanced}, Ext(72)},
      {"down", {true, k::kDown, 0, 0}, Ext(80)},
      {"left", {true, k::kLeft, 0, 0}, Ext(75)},
      {"right", {true, k::kRight, 0, 0}, Ext(77)},
      {"home", {true, k::kHome, 0, 0}, Ext(71)},
      {"end", {true, k::kEnd, 0, 0}, Ext(79)},
      {"page up", {true, k::kPageUp, 0, 0}, Ext(73)},
      {"page down", {true, k::kPageDown, 0, 0}, Ext(81)},
      {"insert", {true, k::kInsert, 0, 0}, Ext(82)},
      {"delete", {true, k::kDelete, 0x7F, 0}, Ext(83)},
      {"F1", {true, k::kF1, 0, 0}, Ext(59)},
      {"F10", {true, k::kF1 + 9, 0, 0}, Ext(68)},
      {"F11", {true, k::kF1 + 10, 0, 0}, Ext(133)},
      {"F12", {true, k::kF1 + 11, 0, 0}, Ext(134)},
      {"shift-F1", {true, k::kF1, 0, kShift}, Ext(84)},
      {"ctrl-F10", {true, k::kF1 + 9, 0, kCtrl}, Ext(103)},
      {"alt-F4", {true, k::kF1 + 3, 0, kAlt}, Ext(107)},
      {"shift-F12", {true, k::kF1 + 11, 0, kShift}, Ext(136)},
      {"ctrl-F11", {true, k::kF1 + 10, 0, kCtrl}, Ext(137)},
      {"alt-F12", {true, k::kF1 + 11, 0, k::kRightAlt}, Ext(140)},
      {"shift-up has no code", {true, k::kUp, 0, kShift}, ""},
      {"ctrl-shift-F1 has none either", {true, k::kF1, 0, kCtrl | kShift}, ""},
      {"ctrl-left", {true, k::kLeft, 0, kCtrl}, Ext(115)},
      {"ctrl-up", {true, k::kUp, 0, kCtrl}, Ext(141)},
      {"ctrl-page-up", {true, k::kPageUp, 0, kCtrl}, Ext(132)},
      {"alt-down", {true, k::kDown, 0, kAlt}, Ext(160)},
      {"alt-delete", {true, k::kDelete, 0, kAlt}, Ext(163)},
      {"ctrl-tab", {true, k::kTab, 0, kCtrl}, Ext(148)},
      {"alt-letter", {true, 'Q', u'q', kAlt}, Ext(16)},
      {"alt-digits", {true, '1', u'1', kAlt}, Ext(120)},
      {"alt-9", {true, '9', u'9', kAlt}, Ext(128)},
      {"alt-0", {true, '0', u'0', kAlt}, Ext(129)},
      {"alt with a key the PC has no code for", {true, 0xBC, u',', kAlt}, ""},
      {"altgr types its character", {true, 'Q', u'@', kAltGr}, "@"},
      {"e acute through code page 437", {true, 0, u'\u00e9', 0}, "\x82"},
      {"box corner", {true, 0, u'\u250c', 0}, "\xda"},
      {"euro has no byte", {true, 0, u'\u20ac', 0}, kRefusedCharacterKey},
      {"a control byte's glyph is no control", {true, 0, u'\u266a', 0}, kRefusedCharacterKey},
      {"first half of an emoji", {true, 0, u'\xd83d', 0}, kRefusedCharacterKey},
      {"second half", {true, 0, u'\xde00', 0}, ""},
      {"C1 control", {true, 0, u'\u0085', 0}, ""},
      {"key release", {false, 'A', u'a', 0}, ""},
      {"ctrl-break", {true, k::kCancel, 0, kCtrl}, ""},
      {"lone shift", {true, 0x10, 0, kShift}, ""},
      {"unknown key without character", {true, 0, 0, 0}, ""},
  };
  for (const auto& test : cases) {
    // The result depends on the event alone, so the cases need no set-up and their order does not
    // matter.
    EXPECT_EQ(KeyTextOf(test.event), test.key) << test.name;
  }
}

}  // namespace
}  // namespace tapefront
