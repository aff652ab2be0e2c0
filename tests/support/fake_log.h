// Reads what the fake interpreter recorded: one list of arguments per run.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tapefront::test_support {

// Splits the file into fields ended by NUL, then groups them: a count, then that many arguments.
// The fields "2", "a", "b", "0" give two runs, the second empty. A file that can't be opened gives
// no runs.
inline std::vector<std::vector<std::string>> ReadFakeLog(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.push_back(bytes.substr(start, end - start));
  }
  std::vector<std::vector<std::string>> runs;
  for (std::size_t at = 0; at < fields.size();) {
    const std::size_t count = std::stoul(fields[at++]);
    // The end is capped, so a log cut off within a run yields the arguments it has.
    runs.emplace_back(fields.begin() + static_cast<long>(at),
                      fields.begin() + static_cast<long>(std::min(at + count, fields.size())));
    at += count;
  }
  return runs;
}

}  // namespace tapefront::test_support
