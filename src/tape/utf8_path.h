// Names from the tape and the disk are UTF-8 on every platform (bytes as they stand on Linux):
// paths are made from them and back this way, since a narrow std::filesystem path is the ANSI
// code page on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tapefront::tape {

inline std::filesystem::path Utf8Path(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// '/' between folders.
inline std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.generic_u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace tapefront::tape
