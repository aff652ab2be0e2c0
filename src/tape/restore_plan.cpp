// The rules: no absolute name, no "..", no link that goes up or out, nothing written through a
// link (one from the tape or one already in the target), no device or other special file, no
// name twice, and no file overwritten without /o.
#include "tape/restore_plan.h"

#include <cctype>
#include <map>
#include <set>

#include "tape/arguments.h"
#include "tape/display_text.h"

namespace tapefront::tape {
namespace {

using archive::MemberType;

std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t slash = std::min(name.find('/', at), name.size());
    parts.push_back(name.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

bool Selected(const Selection& selection, const std::string& name, MemberType type) {
  if (selection.everything) return true;
  // Folders are matched as DOS matches them, in any case.
  const std::string upper = UpperCase(name);
  const std::string wanted = UpperCase(selection.folder);
  const bool inside = wanted.empty() || upper.rfind(wanted + "/", 0) == 0;
  if (type == MemberType::kFolder) {
    // A folder of its own only when its whole content is wanted; others come with their files.
    return selection.subfolders && MatchesEveryFile(selection.pattern) && inside;
  }
  if (UpperCase(FolderOf(name)) != wanted && !(selection.subfolders && inside)) return false;
  return MatchesPattern(name.substr(name.rfind('/') + 1), selection.pattern);
}

// Whether a DOS disk can hold the name as mtools is given it.
// CON, NUL, COM1 ... with any extension name a device on DOS and Windows, not a file; a name
// that ends in a dot or a blank is another name there.
bool IsDeviceOrShortened(std::string_view part) {
  if (part.back() == '.' || part.back() == ' ') return true;
  const std::string base = UpperCase(std::string(part.substr(0, part.find('.'))));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CLOCK$")
    return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

bool DosCanHold(const std::string& name) {
  for (const char c : name) {
    if (std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos ||
        static_cast<unsigned char>(c) < 0x20)
      return false;
  }
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    if (slash > start && IsDeviceOrShortened(std::string_view(name).substr(start, slash - start)))
      return false;
    start = slash + 1;
  }
  return true;
}

const char* Describe(Existing existing) {
  return existing == Existing::kFile     ? "a file"
         : existing == Existing::kFolder ? "a folder"
                                         : "a link";
}

}  // namespace

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash);
}

std::string UpperCase(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string CleanName(const std::string& name, std::string& why) {
  if (name.empty()) {
    why = "an empty name";
    return {};
  }
  if (name.front() == '/') {
    why = "an absolute name";
    return {};
  }
  std::string clean;
  for (const std::string& part : Parts(name)) {
    if (part == "..") {
      why = "a name that goes up with ..";
      return {};
    }
    if (part.empty() || part == ".") continue;
    clean = Join(clean, part);
  }
  return clean.empty() ? "." : clean;
}

RestorePlan PlanRestore(const archive::Backup& backup, const Selection& selection,
                        const PlanOptions& options,
                        const std::function<Existing(const std::string& name)>& look) {
  RestorePlan plan;
  // The clean name (upper case for a drive) to the type and name as planned, for links and
  // doubles.
  std::map<std::string, std::pair<MemberType, std::string>> planned;
  std::set<std::string> symlinks;
  const auto refuse = [&](const std::string& name, const std::string& why) {
    plan.refused.push_back(VisibleText(name) + ": " + why);
  };
  for (const archive::Member& member : backup.members) {
    std::string why;
    const std::string name = CleanName(member.name, why);
    if (name == ".") continue;  // the root, "./": the target itself
    if (name.empty()) {
      refuse(member.name, why);
      continue;
    }
    if (!Selected(selection, name, member.type)) continue;
    PlannedEntry entry{name, member, {}};
    if (options.to_drive && !DosCanHold(name)) {
      refuse(member.name, "not a name a DOS disk can hold");
      continue;
    }
    switch (member.type) {
      case MemberType::kFile:
      case MemberType::kFolder: break;
      case MemberType::kOther: refuse(member.name, "a device or other special file"); continue;
      case MemberType::kSymlink: {
        if (options.to_drive) {
          refuse(member.name, "a link, which a DOS disk cannot hold");
          continue;
        }
        // A relative target without ".." stays below the link's own folder, whatever links
        // from the tape it passes through, as each of them obeys the same rule.
        symlinks.insert(name);  // nothing is written through it, refused or not
        std::string link_why;
        if (CleanName(member.link, link_why).empty()) {
          refuse(member.name, "a link out of the target (to " + VisibleText(member.link) + ")");
          continue;
        }
        entry.link = member.link;
        break;
      }
      case MemberType::kHardLink: {
        std::string link_why;
        const std::string target = CleanName(member.link, link_why);
        const auto earlier = planned.find(options.to_drive ? UpperCase(target) : target);
        if (target.empty() || target == ".") {
          refuse(member.name,
                 "a hard link out of the target (to " + VisibleText(member.link) + ")");
          continue;
        }
        if (earlier == planned.end() || earlier->second.first != MemberType::kFile) {
          refuse(member.name, "a hard link to " + VisibleText(member.link) +
                                  ", which is no file restored before it");
          continue;
        }
        entry.link = earlier->second.second;  // the file as planned: a drive matches any case
        break;
      }
    }
    if (!planned.emplace(options.to_drive ? UpperCase(name) : name, std::pair(member.type, name))
             .second) {
      refuse(member.name, "stands twice in the backup");
      continue;
    }
    plan.entries.push_back(std::move(entry));
  }

  // Why nothing can be written below `folder`, or empty when something can.
  const auto no_folder = [&](const std::string& folder) -> std::string {
    if (symlinks.count(folder) != 0)
      return "would be written through the link " + VisibleText(folder);
    const auto earlier = planned.find(options.to_drive ? UpperCase(folder) : folder);
    if (earlier != planned.end() && earlier->second.first != MemberType::kFolder)
      return VisibleText(folder) + " is a file in the backup, not a folder";
    const Existing there = look(folder);
    if (there == Existing::kFile || there == Existing::kOther)
      return VisibleText(folder) + " in the target is " + Describe(there) + ", not a folder";
    return {};
  };
  for (const PlannedEntry& entry : plan.entries) {
    // Nothing is written through a link, from the tape or already in the target, nor below a
    // file. A link's own target counts as well: the folders on its way are checked as a file's
    // are, and so are the link's own, which a target of "." leaves out.
    const bool symlink = entry.member.type == MemberType::kSymlink;
    std::vector<std::string> paths = {entry.name};
    if (symlink) paths.push_back(Join(FolderOf(entry.name), entry.link));
    bool through = false;
    for (const std::string& path : paths) {
      std::vector<std::string> parts;
      for (const std::string& part : Parts(path)) {
        if (!part.empty() && part != ".") parts.push_back(part);
      }
      if (!parts.empty()) parts.pop_back();
      std::string folder;
      for (const std::string& part : parts) {
        folder = Join(folder, part);
        if (const std::string why = no_folder(folder); !why.empty()) {
          refuse(entry.name, why);
          through = true;
          break;
        }
      }
      if (through) break;
    }
    if (through) continue;
    const Existing there = look(entry.name);
    const bool folder_entry = entry.member.type == MemberType::kFolder;
    if (there == Existing::kNothing || (there == Existing::kFolder && folder_entry)) continue;
    if (there == Existing::kFolder || folder_entry) {
      refuse(entry.name, "is " + std::string(Describe(there)) + " in the target already");
    } else if (!options.overwrite) {
      plan.existing.push_back(VisibleText(entry.name));
    }
  }
  return plan;
}

}  // namespace tapefront::tape
