/*
 * Turns the text of extended headers into key and value pairs, and their sizes and times into
 * numbers, and writes records and times back as text. Each parser gives a whole result or nothing,
 * never a partial list. Sizes and whole seconds share one digit reader that takes no sign, so the
 * time parser removes a minus first and applies it at the end.
 */
#include "tape/archive/pax_records.h"

#include <algorithm>
#include <limits>

namespace tapefront::tape::archive {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decimal digits (at least one) up to `limit`.
std::optional<std::uint64_t> Decimal(std::string_view text, std::uint64_t limit) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

}  // namespace

std::optional<PaxRecords> ParsePaxRecords(std::string_view text) {
  PaxRecords records;
  while (!text.empty()) {
    // Padding counts as the end only when everything left is NUL.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == '\0'; })) break;
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const auto length = Decimal(text.substr(0, blank), text.size());
    if (!length || *length <= blank + 1 || text[*length - 1] != '\n') return std::nullopt;
    // Drops the length, the blank and the newline. In "12 path=abc\n" the blank is at 2, so the
    // body is the 8 characters from 3 on, "path=abc".
    const std::string_view body = text.substr(blank + 1, *length - blank - 2);
    // The first '=' separates, so a value may contain more of them or be empty, but a key may not
    // be empty.
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    records.emplace_back(body.substr(0, equals), body.substr(equals + 1));
    text.remove_prefix(*length);
  }
  return records;
}

std::optional<std::uint64_t> ParsePaxSize(std::string_view text) {
  return Decimal(text, kMaxSigned);
}

std::optional<PaxTime> ParsePaxTime(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  const auto whole = Decimal(text.substr(0, dot), kMaxSigned);
  if (!whole) return std::nullopt;
  std::uint32_t fraction = 0;
  if (dot != std::string_view::npos) {
    const std::string_view digits = text.substr(dot + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
    // Missing digits count as zeros, which scales the fraction to nanoseconds: ".25" becomes
    // 250000000.
    for (std::size_t i = 0; i < 9; ++i) {
      fraction =
          fraction * 10 + (i < digits.size() ? static_cast<std::uint32_t>(digits[i] - '0') : 0);
    }
  }
  PaxTime time;
  time.seconds = static_cast<std::int64_t>(*whole);
  time.nanoseconds = fraction;
  if (negative) {
    // -1.25 is 2 seconds before 1970 and 0.75 forward.
    time.seconds = -time.seconds;
    if (fraction > 0) {
      // Even for whole seconds of 2^63 - 1 this reaches exactly the lowest 64-bit value and does
      // not overflow.
      time.seconds -= 1;
      time.nanoseconds = 1'000'000'000 - fraction;
    }
  }
  return time;
}

std::string PaxRecord(std::string_view key, std::string_view value) {
  const std::size_t rest = key.size() + value.size() + 3;  // blank, '=' and newline
  // The length's own digits can lengthen it, so it is raised until it fits. For "path" and "abc"
  // `rest` is 10: 11 fails, since 2 + 10 is 12, and 12 holds.
  std::size_t length = rest + 1;
  while (std::to_string(length).size() + rest != length) ++length;
  std::string record = std::to_string(length) + ' ';
  record.append(key).append(1, '=').append(value).append(1, '\n');
  return record;
}

std::string FormatPaxTime(const PaxTime& time) {
  if (time.nanoseconds == 0) return std::to_string(time.seconds);
  // Before 1970 the fraction counts back: 2 seconds before and 0.75 forward is -1.25.
  const bool negative = time.seconds < 0;
  // Adding 1 before negating keeps the lowest 64-bit value in range.
  const std::int64_t whole = negative ? -(time.seconds + 1) : time.seconds;
  const std::uint32_t fraction = negative ? 1'000'000'000 - time.nanoseconds : time.nanoseconds;
  const std::string digits = std::to_string(fraction);
  // The sign is written apart from the number because the whole part may be 0, as in -0.5, stored
  // as -1 second and 500000000 nanoseconds.
  std::string text = negative ? "-" : "";
  // Zeros in front keep the fraction's place value: 5000000 nanoseconds are written as
  // "005000000".
  text.append(std::to_string(whole)).append(1, '.').append(9 - digits.size(), '0').append(digits);
  return text;
}

}  // namespace tapefront::tape::archive
