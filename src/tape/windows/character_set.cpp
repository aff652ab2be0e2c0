// UTF-8, decoded here: the C library of the Windows build knows no UTF-8 locale.
#include "tape/character_set.h"

namespace tapefront::tape {

// Decodes the first character of `text`, which must not be empty. Anything malformed comes back as
// one invalid byte, so a caller can step over it and go on at the next.
TextCharacter NextCharacter(std::string_view text, std::mbstate_t&) {
  const auto lead = static_cast<unsigned char>(text.front());
  const TextCharacter invalid{1, lead, false};
  if (lead < 0x80) return {1, lead, lead != 0};
  // 0xc0 and 0xc1 could only begin overlong forms, so they get length 0 like stray continuation
  // bytes.
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || text.size() < length) return invalid;
  // The mask keeps the lead's payload bits: e2 82 ac starts as 2, then becomes 0x82 and 0x20ac.
  char32_t code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return invalid;
    code = (code << 6) | (next & 0x3f);
  }
  // Indexed by length: e0 80 80 decodes to 0, below 0x800, and is refused.
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < shortest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
    return invalid;
  return {length, code, true};
}

int CharacterColumns(char32_t code) {
  // Combining marks take none; the East Asian wide ranges two.
  if ((code >= 0x300 && code <= 0x36f) || (code >= 0x200b && code <= 0x200f)) return 0;
  const bool wide = (code >= 0x1100 && code <= 0x115f) || (code >= 0x2e80 && code <= 0xa4cf) ||
                    (code >= 0xac00 && code <= 0xd7a3) || (code >= 0xf900 && code <= 0xfaff) ||
                    (code >= 0xfe30 && code <= 0xfe4f) || (code >= 0xff00 && code <= 0xff60) ||
                    (code >= 0xffe0 && code <= 0xffe6) || (code >= 0x1f300 && code <= 0x1faff) ||
                    (code >= 0x20000 && code <= 0x3fffd);
  return wide ? 2 : 1;
}

}  // namespace tapefront::tape
