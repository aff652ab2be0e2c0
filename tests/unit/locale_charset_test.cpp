// The UTF-8 decision from the locale variables, as a table.
#include "console/posix/locale_charset.h"

#include <gtest/gtest.h>

namespace tapefront {
namespace {

TEST(LocaleCharsetTest, FirstSetVariableDecides) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},              // the C locale
      {nullptr, nullptr, "C.UTF-8", true},             //
      {nullptr, nullptr, "de_DE.utf8@euro", true},     // case, dash and modifier
      {nullptr, nullptr, "en_US.Utf-8", true},         //
      {nullptr, nullptr, "en_US", false},              // no codeset: the language's old one
      {nullptr, nullptr, "POSIX", false},              //
      {nullptr, nullptr, "ru_RU.KOI8-R", false},       //
      {nullptr, nullptr, "en_US.UTF-16", false},       //
      {nullptr, "C", "en_US.UTF-8", false},            // LC_CTYPE over LANG
      {"", "en_US.UTF-8", "C", true},                  // an empty LC_ALL counts as unset
      {"C", "en_US.UTF-8", "en_US.UTF-8", false},      // LC_ALL over both
      {"en_GB.UTF-8", "", "", true},                   //
      {nullptr, "", "fr_FR.ISO-8859-15@euro", false},  //
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace tapefront
