// The locale's character set: the UTF-8 decision from the locale variables, and code page 437
// text in that set, as a program of this system receives it.
#include "console/posix/locale_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace tapefront {
namespace {

TEST(LocaleTextTest, TheFirstSetVariableDecidesUtf8) {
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

TEST(LocaleTextTest, Cp437ToTheLocaleCharset) {
  struct Case {
    const char* locale;
    std::string cp437;
    std::string expected;
  };
  const Case cases[] = {
      // é ß ░: their UTF-8 forms; the control bytes 1, 7, 27 and 127 stay those bytes.
      {"C.UTF-8", "DISK \x82\xe1\xb0", "DISK \xc3\xa9\xc3\x9f\xe2\x96\x91"},
      {"C.UTF-8", "a\x01\x07\x1b\x7f", "a\x01\x07\x1b\x7f"},
      // ASCII has no form for them: they stay as they are.
      {"C", "DISK \x82\xe1\x01", "DISK \x82\xe1\x01"},
  };
  const char* before = std::getenv("LC_ALL");
  const std::optional<std::string> previous_variable =
      before ? std::optional<std::string>(before) : std::nullopt;
  const std::string previous_locale = std::setlocale(LC_CTYPE, nullptr);
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(InLocaleCharset(c.cp437), c.expected) << c.locale;
  }
  if (previous_variable) {
    setenv("LC_ALL", previous_variable->c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  std::setlocale(LC_CTYPE, previous_locale.c_str());
}

}  // namespace
}  // namespace tapefront
