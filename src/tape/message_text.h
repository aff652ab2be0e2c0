// Messages laid out for an 80-column screen, and the numbers in them: no platform header, shared
// by every build of the companion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tapefront::tape {

inline constexpr int kScreenColumns = 80;

// Characters of the locale's character set in `text`; an invalid byte counts as one.
std::size_t Characters(std::string_view text);

// `text` broken at blanks into lines of fewer than `columns` characters (the last column is left
// free, so that no terminal wraps on its own); a word longer than a line stands alone.
std::string WrapText(std::string_view text, int columns = kScreenColumns);

// The name as DOS writes it: drive, backslashes.
std::string DosName(char drive, std::string_view name);

// "1.4 MB", "682,080 bytes", "1 file", "29 files".
std::string Megabytes(std::uintmax_t bytes);
std::string Bytes(std::uintmax_t bytes);
std::string Files(std::uintmax_t count);

// "2001-02-03 04:05" in local time, as DOS dates are.
std::string LocalDate(std::int64_t seconds);

}  // namespace tapefront::tape
