// The locale's character set through the C library.
#include "console/posix/locale_text.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "console/cp437.h"
#include "console/utf8.h"

namespace tapefront {

// Asks the C library about the LC_CTYPE now in force; a program that has not called setlocale is
// in the "C" locale and gets false.
bool LocaleIsUtf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::string InLocaleCharset(std::string_view cp437_text) {
  const bool utf8 = LocaleIsUtf8();
  std::string text;
  // The characters of code page 437 take at most three bytes each in UTF-8, so that case never
  // reallocates.
  text.reserve(cp437_text.size() * 3);
  for (const char byte : cp437_text) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      text += byte;
      continue;
    }
    const char32_t glyph = Cp437Glyph(code).unicode;
    if (utf8) {
      text += Utf8(glyph);
      continue;
    }
    char encoded[MB_LEN_MAX];
    // A fresh state encodes each glyph by itself, independent of the ones before.
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(encoded, static_cast<wchar_t>(glyph), &state);
    if (length == static_cast<std::size_t>(-1)) {
      text += byte;
    } else {
      text.append(encoded, length);
    }
  }
  return text;
}

}  // namespace tapefront
