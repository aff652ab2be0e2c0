// A backup's number, a drive as "A:", a folder, a part of the backup as BACKUP's patterns are
// written (DOCS\*.TXT), and RESTORE's switches.
#include "tape/reading_arguments.h"

#include <algorithm>
#include <cctype>

namespace tapefront::tape {
namespace {

// Turns the words of DIR, RESTORE and VERIFY into an Arguments value, or into an error text
// without one. The parsers index into the words only after testing their count, and word 0 is the
// command itself. They share ParseNumber for the backup's number and DriveOf for "A:"; helpers
// that can fail return a text, where empty means success, and the parsers hand a non-empty one to
// Refuse.
ParsedArguments Refuse(std::string error) {
  return {std::nullopt, std::move(error)};
}

// Six digits at most keep std::stoi within an int, so it cannot throw in ParseNumber. Signs and
// blanks fail the digit test; "007" passes and is read as 7.
bool IsNumber(const std::string& word) {
  return !word.empty() && word.size() <= 6 && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// "A:" or "A:\": the drive letter in upper case, else 0.
char DriveOf(const std::string& word) {
  const bool drive =
      (word.size() == 2 || (word.size() == 3 && (word[2] == '\\' || word[2] == '/'))) &&
      word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0]));
  return drive ? static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))) : '\0';
}

// The backup's number, from 1.
std::string ParseNumber(const std::string& command, const std::string& word, Arguments& arguments) {
  if (!IsNumber(word) || std::stoi(word) == 0)
    return command + " needs the number of a backup as LIST shows it, but got " + word;
  arguments.backup_number = std::stoi(word);
  return {};
}

// "DOCS\*.TXT": a folder of the backup and a pattern for the files in it.
void ParsePart(const std::string& word, Arguments& arguments) {
  SetFolderAndPattern(word, arguments);
  arguments.pattern_given = true;
}

std::string ParseRestoreSwitches(const std::string& word, Arguments& arguments) {
  // Switches may be run together: "/s/o" is read at 0 and at 2 and sets both. "/s/" stops at 2
  // because no letter follows, "/so" because 'o' is no slash.
  for (std::size_t at = 0; at < word.size(); at += 2) {
    if (word[at] != '/' || at + 1 >= word.size()) return "incomplete switch " + word;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[at + 1])));
    if (letter == 'S') {
      arguments.subfolders = true;
    } else if (letter == 'O') {
      arguments.overwrite = true;
    } else {
      return "unknown switch " + word.substr(at, 2);
    }
  }
  return {};
}

}  // namespace

ParsedArguments ParseDirWords(const std::vector<std::string>& words) {
  Arguments arguments;
  arguments.command = Command::kDir;
  if (words.size() > 2) return Refuse("DIR shows one backup, but got " + words[2] + " as well");
  // DIR alone is accepted and leaves backup_number at its default.
  if (words.size() == 2) {
    if (std::string error = ParseNumber("DIR", words[1], arguments); !error.empty())
      return Refuse(error);
  }
  return {arguments, {}};
}

ParsedArguments ParseRestoreWords(const std::vector<std::string>& words) {
  Arguments arguments;
  arguments.command = Command::kRestore;
  if (words.size() < 3)
    return Refuse("RESTORE needs the backup's number and a folder or drive, as in RESTORE 2 A:");
  if (std::string error = ParseNumber("RESTORE", words[1], arguments); !error.empty())
    return Refuse(error);
  const std::string& target = words[2];
  // Either drive or target is filled, not both: Restore takes an empty target to mean the drive.
  if (const char drive = DriveOf(target); drive != '\0') {
    arguments.drive = drive;
  } else if (target.empty() || (target.size() == 2 && target.front() == '/')) {
    return Refuse("RESTORE needs a folder or drive after the number, but got " + target);
  } else {
    arguments.target = target;
  }
  for (std::size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i];
    std::string error;
    // Switches and the pattern may come in either order, since pattern_given alone decides whether
    // a further word is one too many.
    if (!word.empty() && word.front() == '/') {
      error = ParseRestoreSwitches(word, arguments);
    } else if (arguments.pattern_given) {
      error = "RESTORE takes one pattern, but got " + word + " as well";
    } else {
      ParsePart(word, arguments);
    }
    if (!error.empty()) return Refuse(error);
  }
  return {arguments, {}};
}

ParsedArguments ParseVerifyWords(const std::vector<std::string>& words) {
  Arguments arguments;
  arguments.command = Command::kVerify;
  // The count is tested first, so words[2] exists when DriveOf reads it.
  if (words.size() != 3 || DriveOf(words[2]) == '\0')
    return Refuse("VERIFY needs the backup's number and the drive, as in VERIFY 2 A:");
  if (std::string error = ParseNumber("VERIFY", words[1], arguments); !error.empty())
    return Refuse(error);
  arguments.drive = DriveOf(words[2]);
  return {arguments, {}};
}

}  // namespace tapefront::tape
