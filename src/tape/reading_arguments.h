// The words of the commands that read backups back: DIR, RESTORE and VERIFY.
#pragma once

#include <string>
#include <vector>

#include "tape/arguments.h"

namespace tapefront::tape {

// `words` start with the command itself.
ParsedArguments ParseDirWords(const std::vector<std::string>& words);
ParsedArguments ParseRestoreWords(const std::vector<std::string>& words);
ParsedArguments ParseVerifyWords(const std::vector<std::string>& words);

}  // namespace tapefront::tape
