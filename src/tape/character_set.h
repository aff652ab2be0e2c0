// The program's text one character at a time: in the locale's character set on POSIX systems,
// in UTF-8 on Windows (where the program's own text is UTF-8 whatever the C library's locale
// says). Each platform's build has its own definition.
#pragma once

#include <cstddef>
#include <cwchar>
#include <string_view>

namespace tapefront::tape {

struct TextCharacter {
  std::size_t length = 1;  // bytes it takes
  char32_t code = 0;
  bool valid = false;  // false: an invalid, cut-off or NUL byte, taken as one byte
};

// The character at the start of `text` (not empty); `state` carries a locale's shift state.
TextCharacter NextCharacter(std::string_view text, std::mbstate_t& state);

// The columns a valid character takes on a terminal; 1 when that is not known.
int CharacterColumns(char32_t code);

}  // namespace tapefront::tape
