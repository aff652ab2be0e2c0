// Arbitrary bytes as a tape, its first backup planned for a restore into a folder that already
// holds files, folders and links at names the input chooses: whatever the tape holds, a plan
// that refuses nothing writes only clean names below the target, never through a link, and
// makes only links that stay inside.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "tape/archive/tape_index.h"
#include "tape/restore_plan.h"

using tapefront::fuzz::Check;
namespace archive = tapefront::tape::archive;
namespace tape = tapefront::tape;

namespace {

// Serves the fuzzer's input as the tape, taken from the front. IndexTape reads it once, the first
// backup it finds goes to PlanRestore, and `look` plays the target folder. The backup is planned
// twice, without and then with overwriting, and each planned entry is checked against the entries
// before it and against the same `look`.
class Source : public archive::ByteSource {
 public:
  explicit Source(std::string_view tape) : tape_(tape) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    // The view shrinks by what was copied, so once the input is used up a read copies nothing and
    // returns 0.
    const std::size_t part = std::min(size, tape_.size());
    std::memcpy(buffer, tape_.data(), part);
    tape_.remove_prefix(part);
    return part;
  }

 private:
  std::string_view tape_;
};

bool Clean(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t at = 0;
  // `<=` rather than `<` lets a trailing slash yield one last empty part: for "a/" the second turn
  // starts at 2, the size of the name, finds an empty part and refuses it.
  while (at <= name.size()) {
    const std::size_t slash = std::min(name.find('/', at), name.size());
    const std::string_view part = std::string_view(name).substr(at, slash - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = slash + 1;
  }
  return true;
}

// Each folder on the way to `name`, from the top.
std::set<std::string> FoldersAbove(const std::string& name) {
  std::set<std::string> folders;
  // "a/b/c" gives "a" and "a/b"; the name itself is left out, and a name without a slash gives an
  // empty set.
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1))
    folders.insert(name.substr(0, slash));
  return folders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Source source(input);
  const archive::TapeIndex index = archive::IndexTape(source);
  // Planning takes the front backup, so there must be at least one.
  if (index.backups.empty()) return 0;
  // What the target holds, by a hash of the name, so that every kind meets every name.
  const auto look = [&](const std::string& name) {
    // The kind depends only on the name and the input's size, so within one run the planner and
    // the checks below see the same target. Remainders 0 and 4 to 6 mean nothing is there, which
    // leaves four names in seven free.
    const std::size_t kind = (std::hash<std::string>{}(name) ^ size) % 7;
    return kind == 1   ? tape::Existing::kFile
           : kind == 2 ? tape::Existing::kOther
           : kind == 3 ? tape::Existing::kFolder
                       : tape::Existing::kNothing;
  };
  for (const bool overwrite : {false, true}) {
    const tape::RestorePlan plan =
        tape::PlanRestore(index.backups.front(), {}, {overwrite, false}, look);
    // The rules below are checked only for a plan that refuses nothing.
    if (!plan.refused.empty()) continue;
    std::set<std::string> symlinks, files, names;
    for (const tape::PlannedEntry& entry : plan.entries) {
      Check(Clean(entry.name), "a planned name is clean");
      const tape::Existing at_name = look(entry.name);
      // Without overwriting, an entry may land on a file or other object only if the plan reports
      // something in `existing`; a folder already there is accepted.
      Check(overwrite || !plan.existing.empty() || at_name == tape::Existing::kNothing ||
                at_name == tape::Existing::kFolder,
            "nothing overwritten without /o");
      Check(names.insert(entry.name).second, "each name once");
      for (const std::string& folder : FoldersAbove(entry.name)) {
        // `symlinks` holds only links planned before this entry; the loop after this one covers
        // the later ones.
        Check(symlinks.count(folder) == 0, "nothing below a link from the tape");
        const tape::Existing there = look(folder);
        Check(there == tape::Existing::kNothing || there == tape::Existing::kFolder,
              "nothing through a link or file in the target");
      }
      switch (entry.member.type) {
        case archive::MemberType::kSymlink: {
          // Runs of slashes shrink to one and a final slash goes, so "a/..//" becomes "a/.." and
          // meets the last test below. A lone "/" is kept and fails as absolute.
          std::string link = entry.link;
          while (link.find("//") != std::string::npos) link.erase(link.find("//"), 1);
          if (link.size() > 1 && link.back() == '/') link.pop_back();
          // The test is on the text alone: a ".." part anywhere fails, even in "a/../b", which
          // would end up inside.
          Check(!link.empty() && link.front() != '/' && link != ".." && link.rfind("../", 0) != 0 &&
                    link.find("/../") == std::string::npos && !link.ends_with("/.."),
                "a link stays below its folder");
          symlinks.insert(entry.name);
          break;
        }
        case archive::MemberType::kHardLink:
          // Only plain files enter `files`, so the link must name one that stands earlier in the
          // plan, not another hard link.
          Check(files.count(entry.link) == 1, "a hard link to a file restored before it");
          break;
        case archive::MemberType::kFile: files.insert(entry.name); break;
        case archive::MemberType::kFolder: break;
        case archive::MemberType::kOther: Check(false, "no special file planned");
      }
    }
    // A link can follow an entry below its own name, such as "a/x" and then a link "a". The first
    // loop had not yet seen that link, so the folders are checked again with the full set.
    for (const tape::PlannedEntry& entry : plan.entries) {
      for (const std::string& folder : FoldersAbove(entry.name))
        Check(symlinks.count(folder) == 0, "nothing below a link planned later");
    }
  }
  return 0;
}
