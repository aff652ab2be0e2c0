// The character set from the locale's name: language[_territory][.codeset][@modifier].
#include "console/posix/locale_charset.h"

#include <cstdlib>
#include <string>
#include <string_view>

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

}  // namespace tapefront
