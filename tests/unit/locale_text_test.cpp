// Code page 437 text in the locale's character set, as a program of this system receives it.
#include "console/posix/locale_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace tapefront {
namespace {

struct Case {
  const char* locale;
  std::string cp437;
  std::string expected;
};

TEST(LocaleTextTest, Cp437ToTheLocaleCharset) {
  const Case cases[] = {
      // é ß ░: their UTF-8 forms; the control bytes 1, 7, 27 and 127 stay those bytes.
      {"C.UTF-8", "DISK \x82\xe1\xb0", "DISK \xc3\xa9\xc3\x9f\xe2\x96\x91"},
      {"C.UTF-8", "a\x01\x07\x1b\x7f", "a\x01\x07\x1b\x7f"},
      // ASCII has no form for them: they stay as they are.
      {"C", "DISK \x82\xe1\x01", "DISK \x82\xe1\x01"},
  };
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const auto& c : cases) {
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
    EXPECT_EQ(InLocaleCharset(c.cp437), c.expected) << c.locale;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace
}  // namespace tapefront
