// The locale's character set: whether it is UTF-8, decided in this one place, and text of the
// console model in that set for the programs of this system.
#pragma once

#include <string>
#include <string_view>

namespace tapefront {

// Whether the locale's character set is UTF-8. Decided from the environment alone, as the
// locale rules order it: LC_ALL, else LC_CTYPE, else LANG (the first set and non-empty); none
// of them is the C locale, which is not UTF-8. Loading the locale would map the locale archive
// and read the alias file at every start for this one bit.
bool LocaleIsUtf8();
// The same decision for given values; nullptr stands for unset.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

// Code page 437 text in the locale's character set. Bytes 0-127 stay as they are (the control
// bytes are characters of the text, not their screen glyphs); a byte whose glyph has no form in
// the set stays as it is too.
std::string InLocaleCharset(std::string_view cp437_text);

}  // namespace tapefront
