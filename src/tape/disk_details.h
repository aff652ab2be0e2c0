// What a backup keeps of the DOS disk besides its files: each entry's attributes, the disk's own
// volume label and what was backed up. They travel as records of the backup's global extended
// header, which plain GNU tar ignores when it restores the files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tape/arguments.h"

namespace tapefront::tape {

struct DiskDetails {
  std::optional<std::string> volume_label;
  // Name (as in the backup, '/' between folders) to its attribute letters in the order "RHSA";
  // empty for none.
  std::map<std::string, std::string> attributes;
  bool recorded = false;  // false for a backup that kept none of these
  std::string source;     // what BACKUP was given after the drive: "\DOCS\*.TXT /s"
};

// The records to write, key to value, and the details read back from a backup's records.
std::map<std::string, std::string> DetailsRecords(const DiskDetails& details);
DiskDetails DetailsFromRecords(const std::map<std::string, std::string>& records);

// What BACKUP was given, without the drive, as DetailsRecords keeps it.
std::string SourceWords(const Arguments& arguments);

// A record's value as GNU tar's --pax-option takes it (it splits options at commas) and back.
std::string EncodeRecordValue(const std::string& value);
std::string DecodeRecordValue(const std::string& value);

// From the lines of `mattrib -/`: each entry below `prefix` ("A:/DOCS/") with its letters.
std::map<std::string, std::string> ParseAttributeListing(const std::vector<std::string>& lines,
                                                         const std::string& prefix);

// The disk's label from the lines of `mlabel -s` or the heading of `mdir`, without its padding;
// none when it has none.
std::optional<std::string> ParseLabelLine(const std::vector<std::string>& lines);

}  // namespace tapefront::tape
