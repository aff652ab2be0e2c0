// Reading the log of support/fake_comspec.cpp: each command line it received, ended by a NUL.
#pragma once

#include <string>
#include <vector>

namespace tapefront::test_support {

inline std::vector<std::string> CommandLinesInFakeComspecLog(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

}  // namespace tapefront::test_support
