// The details as text: one "LETTERS NAME" line per entry, the letters "-" for none; the values
// percent-escaped where tar's option parsing would cut them.
#include "tape/disk_details.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace tapefront::tape {
namespace {

// Turns the details kept of a DOS disk into text records and back, and parses the tool output they
// come from. DetailsRecords builds one text per key, and DetailsFromRecords looks up the same keys
// and decodes their values. Escaping is a separate step through EncodeRecordValue, since
// DetailsRecords hands its values out unescaped. The attribute letters keep the order "RHSA"
// throughout, so two sets can be compared as plain strings.
constexpr char kAttributesRecord[] = "TAPEFRONT.attributes";
constexpr char kVolumeRecord[] = "TAPEFRONT.volume";
constexpr char kSourceRecord[] = "TAPEFRONT.source";
constexpr char kAttributeLetters[] = "RHSA";

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::map<std::string, std::string> DetailsRecords(const DiskDetails& details) {
  std::map<std::string, std::string> records;
  // The label key is left out for a disk without a label, while the other two keys are set even
  // when their text is empty.
  if (details.volume_label) records[kVolumeRecord] = *details.volume_label;
  std::string attributes;
  for (const auto& [name, letters] : details.attributes)
    attributes += (letters.empty() ? "-" : letters) + " " + name + "\n";
  records[kAttributesRecord] = attributes;
  records[kSourceRecord] = details.source;
  return records;
}

DiskDetails DetailsFromRecords(const std::map<std::string, std::string>& records) {
  DiskDetails details;
  if (const auto volume = records.find(kVolumeRecord); volume != records.end())
    details.volume_label = DecodeRecordValue(volume->second);
  if (const auto source = records.find(kSourceRecord); source != records.end())
    details.source = DecodeRecordValue(source->second);
  const auto attributes = records.find(kAttributesRecord);
  if (attributes == records.end()) return details;
  // The attributes record alone decides this; a label or source found without it leaves `recorded`
  // false.
  details.recorded = true;
  std::istringstream lines(DecodeRecordValue(attributes->second));
  for (std::string line; std::getline(lines, line);) {
    // The first blank ends the letters, so a name may hold blanks itself: "RA MY FILE.TXT" gives
    // "RA" and "MY FILE.TXT".
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank + 1 == line.size()) continue;
    std::string letters;
    for (const char letter : kAttributeLetters) {
      // The array's closing NUL is part of the range and must be passed over. Going through the
      // known letters puts them in order and drops others, so "-" becomes the empty set.
      if (letter != '\0' && line.substr(0, blank).find(letter) != std::string::npos)
        letters += letter;
    }
    details.attributes[line.substr(blank + 1)] = letters;
  }
  return details;
}

// Folder "DOCS/OLD" with pattern "*.TXT" and subfolders gives "\DOCS\OLD\*.TXT /s"; the slashes
// are turned before the pattern is added, which stays as given.
std::string SourceWords(const Arguments& arguments) {
  std::string words = "\\" + arguments.folder + (arguments.folder.empty() ? "" : "\\");
  for (char& c : words) {
    if (c == '/') c = '\\';
  }
  return words + arguments.pattern + (arguments.subfolders ? " /s" : "");
}

std::string EncodeRecordValue(const std::string& value) {
  std::string encoded;
  for (const char c : value) {
    // The percent sign is escaped too, or decoding could not tell it from an escape: "50%,A"
    // becomes "50%25%2CA".
    if (c == '%' || c == ',') {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
      encoded += escape;
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string DecodeRecordValue(const std::string& value) {
  std::string decoded;
  for (std::size_t at = 0; at < value.size(); ++at) {
    // Both digits must lie inside the value and be hexadecimal, which also keeps stoi from
    // throwing; a stray "%" or a cut "%2" at the end stays as it is.
    if (value[at] == '%' && at + 2 < value.size() &&
        std::isxdigit(static_cast<unsigned char>(value[at + 1])) &&
        std::isxdigit(static_cast<unsigned char>(value[at + 2]))) {
      decoded += static_cast<char>(std::stoi(value.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      decoded += value[at];
    }
  }
  return decoded;
}

std::map<std::string, std::string> ParseAttributeListing(const std::vector<std::string>& lines,
                                                         const std::string& prefix) {
  // "  A   HR     A:/DOCS/ONE.TXT": archive, then system, hidden, read-only, then the name.
  constexpr std::size_t kNameColumn = 13;
  std::map<std::string, std::string> attributes;
  for (const std::string& line : lines) {
    // The length test comes first: it makes the fixed columns below valid and keeps compare from
    // starting beyond the end of a short line.
    if (line.size() <= kNameColumn || line.compare(kNameColumn, prefix.size(), prefix) != 0)
      continue;
    std::string letters;
    // Tested in the order "RHSA", not in column order: the line shown above gives "RHA".
    if (line[7] == 'R') letters += 'R';
    if (line[6] == 'H') letters += 'H';
    if (line[5] == 'S') letters += 'S';
    if (line[2] == 'A') letters += 'A';
    const std::string name = line.substr(kNameColumn + prefix.size());
    // An empty name is the prefix folder itself, which is no entry below it.
    if (!name.empty()) attributes[name] = letters;
  }
  return attributes;
}

// The first line that carries a label decides. A heading in the second form without " is " names
// no label and is passed over.
std::optional<std::string> ParseLabelLine(const std::vector<std::string>& lines) {
  // " Volume label is Ab c (abbr=AB C       )": the short form follows a label in mixed case;
  // mdir says " Volume in drive A is ..." the same way.
  constexpr std::string_view kLabel = " Volume label is ", kDrive = " Volume in drive ";
  for (const std::string& line : lines) {
    std::size_t start = std::string::npos;
    if (line.rfind(kLabel, 0) == 0) {
      start = kLabel.size();
    } else if (line.rfind(kDrive, 0) == 0 && line.find(" is ", kDrive.size()) != line.npos) {
      // The 4 is the length of " is ", so " Volume in drive A is GAMES" leaves "GAMES".
      start = line.find(" is ", kDrive.size()) + 4;
    }
    if (start == std::string::npos) continue;
    std::string label = line.substr(start);
    if (const std::size_t short_form = label.find(" (abbr="); short_form != std::string::npos)
      label.resize(short_form);
    return TrimRight(label);
  }
  return std::nullopt;
}

}  // namespace tapefront::tape
