// A tree of entries for the writer's tests: every kind of name and time it has to store, the
// files' bytes served from memory, and the archive collected in a string.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tape/archive/tar_writer.h"

namespace tapefront::tape::archive::testing {

// Serves each file's bytes from `contents`, at most `chunk` at a time.
class MemoryFiles : public FileSource {
 public:
  explicit MemoryFiles(std::map<std::string, std::string> contents, std::size_t chunk = 4096)
      : contents_(std::move(contents)), chunk_(chunk) {}
  std::size_t Read(const ArchiveEntry& entry, char* buffer, std::size_t size) override {
    const std::string& data = contents_.at(entry.name);
    std::size_t& at = positions_[entry.name];
    const std::size_t part = std::min({size, chunk_, data.size() - at});
    data.copy(buffer, part, at);
    at += part;
    return part;
  }

 private:
  std::map<std::string, std::string> contents_;
  std::map<std::string, std::size_t> positions_;
  std::size_t chunk_;
};

class StringSink : public ByteSink {
 public:
  void Write(const char* data, std::size_t size) override {
    text.append(data, size);
    write_sizes.push_back(size);
  }
  std::string text;
  std::vector<std::size_t> write_sizes;
};

struct WriterTree {
  std::vector<ArchiveEntry> entries;
  std::map<std::string, std::string> contents;
  std::map<std::string, std::vector<std::string>> records;  // the record keys each entry needs
};

inline const std::string kWriterLabel = [] {
  std::string label;
  for (int i = 0; i < 40; ++i) label += "\u2591";  // 120 bytes of UTF-8
  return label;
}();
inline constexpr std::int64_t kWriterLabelTime = 1'700'000'000;

inline WriterTree MakeWriterTree() {
  WriterTree tree;
  const auto add = [&](std::string name, bool folder, std::string data, std::int64_t mtime,
                       std::uint32_t nanoseconds, std::uint32_t mode,
                       std::vector<std::string> records) {
    tree.entries.push_back({name, folder, data.size(), mtime, nanoseconds, mode});
    if (!folder) tree.contents[name] = std::move(data);
    tree.records[name] = std::move(records);
  };
  std::string big;
  for (int i = 0; i < 30000; ++i) big += static_cast<char>(i * 7 % 251);
  const std::string deep = "DOCS/" + std::string(60, 'L') + "/" + std::string(60, 'M');
  add("DOCS", true, "", 1'600'000'000, 500'000'000, 0755, {"mtime"});
  add("DOCS/README.TXT", false, "hello\n", 1'600'000'000, 0, 0644, {});
  add("DOCS/" + std::string(60, 'L'), true, "", 1'600'000'001, 0, 0755, {});
  add(deep, true, "", 1'600'000'002, 0, 0700, {});  // past 100 bytes: a ustar prefix
  add(deep + "/BIG.BIN", false, big, 1'600'000'003, 123'456'789, 0600, {"mtime"});
  add(std::string(120, 'X') + ".TXT", false, "long\n", 1'600'000'004, 0, 0644, {"path"});
  add("CAF\u00c9", true, "", 1'600'000'005, 0, 0755, {"path"});
  add("CAF\u00c9/NO\u00cbL.TXT", false, "utf-8\n", 1'600'000'006, 0, 0644, {"path"});
  add("EMPTY.DAT", false, "", 1'600'000'007, 0, 0644, {});
  add("BLOCK.BIN", false, std::string(512, 'b'), 1'600'000'008, 0, 0644, {});
  add("OLD.TXT", false, "1969\n", -2, 0, 0644, {"mtime"});  // before 1970: no octal field
  return tree;
}

}  // namespace tapefront::tape::archive::testing
