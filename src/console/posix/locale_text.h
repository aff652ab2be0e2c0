// The locale's character set: whether it is UTF-8, decided in this one place, and text of the
// console model in that set for the programs of this system.
#pragma once

#include <string>
#include <string_view>

namespace tapefront {

// Whether the character set of LC_CTYPE is UTF-8.
bool LocaleIsUtf8();

// Code page 437 text in the locale's character set. Bytes 0-127 stay as they are (the control
// bytes are characters of the text, not their screen glyphs); a byte whose glyph has no form in
// the set stays as it is too.
std::string InLocaleCharset(std::string_view cp437_text);

}  // namespace tapefront
