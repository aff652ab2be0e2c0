// Fatal failures: every failure ends the program with a report at the output position.
#pragma once

#include <string>
#include <string_view>

namespace tapefront {

inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kOutOfMemory = "Out of memory";

// Reports `message` " in " `place` through the active console and ends the program.
[[noreturn]] void Fatal(std::string_view message, std::string_view place);
// As above; `detail` (what failed and why, in the system's words) is not part of the report on
// the screen but follows its copy on standard error.
[[noreturn]] void Fatal(std::string_view message, std::string_view place, std::string_view detail);
// The detail of the failure being reported, or empty.
std::string_view FatalDetail();
// The report's copy for standard error, which stays readable in the shell once its screen is
// back: "tapefront: <message> in <place>", then the detail of the failure on a line of its own.
std::string FatalCopy(std::string_view message, std::string_view place);

// Turns memory exhaustion anywhere into the "Out of memory" report.
void InstallOutOfMemoryReport();

}  // namespace tapefront
