// The locale's character set, through mbrtowc and wcwidth.
#include "tape/character_set.h"

namespace tapefront::tape {

TextCharacter NextCharacter(std::string_view text, std::mbstate_t& state) {
  wchar_t code = 0;
  const std::size_t length = std::mbrtowc(&code, text.data(), text.size(), &state);
  // mbrtowc gives 0 for a NUL and (size_t)-1 or -2 for an invalid or cut-off sequence, both above
  // any text size. The state is cleared because a failed conversion leaves it unusable.
  if (length == 0 || length > text.size()) {
    state = {};
    const auto byte = static_cast<unsigned char>(text.front());
    return {1, byte, byte != 0 && byte < 0x80};
  }
  return {length, static_cast<char32_t>(code), true};
}

int CharacterColumns(char32_t code) {
  const int columns = wcwidth(static_cast<wchar_t>(code));
  return columns < 0 ? 1 : columns;
}

}  // namespace tapefront::tape
