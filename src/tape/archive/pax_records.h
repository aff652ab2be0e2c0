// Extended header records, "LENGTH KEY=VALUE\n" one after the other, LENGTH counting the whole
// record in decimal; and the numbers they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tapefront::tape::archive {

using PaxRecords = std::vector<std::pair<std::string, std::string>>;

// The records in order; nothing when any record is malformed (a wrong length, no '=', no
// newline). NUL bytes after the last record (block padding) are allowed.
std::optional<PaxRecords> ParsePaxRecords(std::string_view text);

// A size: decimal digits only, below 2^63 so that offsets computed from it cannot overflow.
std::optional<std::uint64_t> ParsePaxSize(std::string_view text);

struct PaxTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // always forward from `seconds`, also for times before 1970
};
// A time: optional '-', decimal seconds, optional '.' and fraction digits (past 9 ignored).
std::optional<PaxTime> ParsePaxTime(std::string_view text);

// One record as writers store it, its length counting itself.
std::string PaxRecord(std::string_view key, std::string_view value);
// A time as ParsePaxTime reads it, with nine fraction digits when there is a fraction.
std::string FormatPaxTime(const PaxTime& time);

}  // namespace tapefront::tape::archive
