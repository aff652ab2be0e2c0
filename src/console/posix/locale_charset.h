// Whether the user's locale writes text in UTF-8. Decided from the environment alone, as the
// locale rules order it, without loading the locale: that would map the locale archive and read
// the alias file at every start for one bit.
#pragma once

namespace tapefront {

// From LC_ALL, else LC_CTYPE, else LANG (the first set and non-empty); none of them is the C
// locale, which is not UTF-8.
bool LocaleIsUtf8();
// The same decision for given values; nullptr stands for unset.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace tapefront
