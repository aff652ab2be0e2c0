// The character set from the locale's name, language[_territory][.codeset][@modifier]; other
// sets than UTF-8 through the C library.
#include "console/posix/locale_text.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>

#include "console/cp437.h"
#include "console/utf8.h"

namespace tapefront {
namespace {

bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

// The codeset with case and punctuation dropped, as the C library compares codeset names:
// "UTF-8", "utf8" and "Utf-8" are one.
std::string NormalisedCodeset(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string normalised;
  for (const char c : codeset) {
    // ASCII by hand: the C library's tables are not worth their pages for this.
    if (c >= 'A' && c <= 'Z') normalised += static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) normalised += c;
  }
  return normalised;
}

}  // namespace

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = Set(lc_all) ? lc_all : Set(lc_ctype) ? lc_ctype : Set(lang) ? lang : "C";
  return NormalisedCodeset(name) == "utf8";
}

bool LocaleIsUtf8() {
  return LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::string InLocaleCharset(std::string_view cp437_text) {
  const bool utf8 = LocaleIsUtf8();
  // Any other set is the C library's to know: the locale is loaded here, for the few lines that
  // need it, rather than at every start.
  if (!utf8) std::setlocale(LC_CTYPE, "");
  std::string text;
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
