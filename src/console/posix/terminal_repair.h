// What a command may leave changed on the terminal that the program (and later the shell)
// relies on, put right with the terminal's own strings where its terminfo entry has them.
#pragma once

#include <string>

namespace tapefront {

// Insert mode off, the character sets the program uses, mouse and focus reports and bracketed
// paste off, keys sent as at the terminal's start (no modified-key reports, keyboard unlocked,
// no local echo, 7-bit controls), no newline mode, margins or reverse screen, keypad and cursor
// keys in normal form, colours and attributes reset, line wrap on. Leaves the cursor where it is.
std::string ModesRepair();
// Bracketed paste on or off, where the terminal takes ANSI sequences or its entry says how.
std::string BracketedPasteOn();
std::string BracketedPasteOff();
// Ends a control string a command left open, before anything else is written.
std::string EndOpenString();
// The whole terminal of `rows` rows as the scroll region, and origin mode off. Moves the cursor
// to the top left corner.
std::string RegionRepair(int rows);

// The DEC private mode that `sequence` sets ("ESC [ ? 1049 h" sets 1049); 0 for none.
int PrivateModeSetBy(const std::string& sequence);

}  // namespace tapefront
