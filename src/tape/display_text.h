// Text from a tape shown in columns: control characters made visible, padding by the width the
// characters take on a terminal (é one column, 中 two), in the locale's character set.
#pragma once

#include <string>
#include <string_view>

namespace tapefront::tape {

// `text` with each control character as ^ and a letter (a line feed is ^J, DEL is ^?), so that
// it stays on one line; a byte the character set does not know is shown as '?'.
std::string VisibleText(std::string_view text);

// The columns `text` takes; a character of unknown width counts as one.
int DisplayWidth(std::string_view text);

// `text` followed by blanks up to `width` columns (nothing added when it is wider).
std::string PadToWidth(std::string_view text, int width);

// The end of `text` that fits in `width` columns, led by "..." when something was left out.
std::string KeepEnd(std::string_view text, int width);

// A name from the backup ('/' between folders) as DOS writes it, with backslashes.
std::string DosPath(std::string_view name);

}  // namespace tapefront::tape
