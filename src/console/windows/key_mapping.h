// Console key events to key texts, as the PC keyboard gives them: decided on the virtual key,
// characters through code page 437, extended keys as NUL and the PC scan code, with the PC's own
// codes for Shift, Ctrl and Alt combinations. Plain values only, so it builds on every platform.
#pragma once

#include <cstdint>
#include <string>

namespace tapefront {

// The fields of a console key event the mapping looks at, with the console's own values.
struct ConsoleKeyEvent {
  bool key_down = true;
  std::uint16_t virtual_key = 0;
  char16_t character = 0;
  std::uint32_t control_keys = 0;
};

namespace console_keys {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;

inline constexpr std::uint16_t kCancel = 0x03;  // Ctrl-Break
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kPageUp = 0x21;
inline constexpr std::uint16_t kPageDown = 0x22;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kF1 = 0x70;  // F1-F12 follow in order
}  // namespace console_keys

// The key text of one press: empty for a key release, Ctrl-Break, a lone modifier, and keys
// the PC keyboard has no code for; a character code page 437 has no byte for is the refused
// character key.
std::string KeyTextOf(const ConsoleKeyEvent& event);

}  // namespace tapefront
