// Parsing the companion's words as DOS programs take theirs: switches after a slash, written
// apart or together, in either case.
#include "tape/arguments.h"

#include <cctype>

#include "tape/message_text.h"
#include "tape/reading_arguments.h"

namespace tapefront::tape {
namespace {

// toupper is undefined for negative values other than EOF, which a plain char above 0x7F may
// become, hence the cast to unsigned char first.
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Only `word` is folded, so `upper` must be given in capitals.
bool SameWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Upper(word[i]) != upper[i]) return false;
  }
  return true;
}

// "/s/a/T=label": the label runs to the end of the word, slashes and all.
std::string ParseSwitches(std::string_view word, Arguments& arguments) {
  // Each pass expects `at` to stand on a slash. In "/s/a/T=x" it goes 0, 2, 4, and the label
  // starts at 7. An empty return means success; switches set before an error stay in `arguments`,
  // which ParseArguments then drops.
  std::size_t at = 0;
  while (at < word.size()) {
    // Also stops "/s/", where no letter follows the last slash, and "/sa", where the second letter
    // has no slash of its own.
    if (word[at] != '/' || at + 1 >= word.size()) return "incomplete switch " + std::string(word);
    const char letter = Upper(word[at + 1]);
    if (letter == 'S') {
      arguments.subfolders = true;
    } else if (letter == 'A') {
      arguments.append = true;
    } else if (letter == 'P') {
      arguments.partial = true;
    } else if (letter == 'T' && at + 2 < word.size() && word[at + 2] == '=') {
      // The test above proves that at + 3 is at most the word's size, so "/T=" gives an empty
      // label and substr does not throw.
      arguments.label = std::string(word.substr(at + 3));
      if (Characters(arguments.label) > kLongestLabel)
        return "the label is longer than 40 characters";
      return {};
    } else {
      // Names just the faulty switch: "/x/s" reports "/x". Without a later slash the count is huge
      // and substr stops at the word's end. A "/T" without '=' lands here too.
      const std::size_t next = word.find('/', at + 1);
      return "unknown switch " + std::string(word.substr(at, next - at));
    }
    at += 2;
  }
  return {};
}

// "A:\folder\*.*", "a:*.*", "A:" and "A:\" (every file of the root); '/' works as '\' does.
std::string ParseSource(std::string_view word, Arguments& arguments) {
  // The length is tested first, so word[1] and word[0] exist. For "A:" the rest is an empty path,
  // which SetFolderAndPattern turns into "*.*".
  if (word.size() < 2 || word[1] != ':' || !std::isalpha(static_cast<unsigned char>(word[0])))
    return "the disk to back up must start with a drive letter and a colon, as in A:\\*.*";
  arguments.drive = Upper(word[0]);
  SetFolderAndPattern(std::string(word.substr(2)), arguments);
  return {};
}

// A refusal carries no arguments at all, so half-parsed switches cannot be used by mistake.
ParsedArguments Refuse(std::string error) {
  return {std::nullopt, std::move(error)};
}

// Matches one half of a name, without regard to case, by using up both texts from the front. For
// '*' it tries each possible length, from nothing to the whole rest: "REPORT" fits "R*T" once the
// star has taken "EPOR".
bool MatchesPart(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (MatchesPart(name.substr(skip), pattern.substr(1))) return true;
    }
    return false;
  }
  // A '?' needs a character of its own, so "AB" does not match "AB?".
  if (name.empty()) return false;
  if (pattern.front() != '?' && Upper(pattern.front()) != Upper(name.front())) return false;
  return MatchesPart(name.substr(1), pattern.substr(1));
}

// Splits at the last dot: "A.B.C" gives "A.B" and "C". A name without a dot has an empty
// extension, the same as one that ends in a dot.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

// "\docs\sub\*.txt" gives the folder "docs/sub" and the pattern "*.txt"; "docs\" gives "docs" and
// "*.*"; "docs" alone is taken as a pattern in the root. Backslashes are turned first, so the
// later steps need to look for '/' only.
void SetFolderAndPattern(std::string path, Arguments& arguments) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  const std::size_t last = path.rfind('/');
  arguments.folder = last == std::string::npos ? "" : path.substr(0, last);
  arguments.pattern = last == std::string::npos ? path : path.substr(last + 1);
  if (arguments.pattern.empty()) arguments.pattern = "*.*";
}

// The BACKUP switches listed here are the ones ParseSwitches accepts, so the two change together.
const char kUsage[] =
    "usage: TAPE.EXE BACKUP <drive>:\\<pattern> [/s] [/a] [/p] [/T=<label>]\n"
    "       TAPE.EXE LIST\n"
    "       TAPE.EXE REPAIR\n"
    "       TAPE.EXE DIR [<n>]\n"
    "       TAPE.EXE RESTORE <n> <folder>|<drive>: [/s] [/o] [<pattern>]\n"
    "       TAPE.EXE VERIFY <n> <drive>:\n"
    "  BACKUP  writes the files of the disk in <drive> that match <pattern> (*.* is every file)\n"
    "          to the tape as one backup; /s takes the subfolders too, /a appends the backup\n"
    "          after those on the tape (without it the tape starts over), /T= names it.\n"
    "          /p is for a failing disk: the files it reads whole are backed up, and the\n"
    "          backup is marked incomplete.\n"
    "  LIST    lists the backups on the tape.\n"
    "  REPAIR  cuts a tape file back to the end of its last complete backup.\n"
    "  DIR     shows the files of backup <n>, as LIST numbers them (without <n>, the last).\n"
    "  RESTORE puts the files of backup <n> back into a folder (made when missing) or onto the\n"
    "          disk in <drive>; a <pattern> (*.TXT, DOCS\\*.*) takes a part, /s with its\n"
    "          subfolders; /o overwrites files that are there already.\n"
    "  VERIFY  compares backup <n> with the disk in <drive>, file by file.\n";

// The first word picks the command. LIST and REPAIR are settled here, DIR, RESTORE and VERIFY have
// their own parsers, and the rest of the function is for BACKUP, whose switches and source may
// come in any order. The first error ends the parsing.
ParsedArguments ParseArguments(const std::vector<std::string>& words) {
  if (words.empty()) return Refuse("no command given");
  Arguments arguments;
  const std::string& command = words.front();
  if (SameWord(command, "/?") || command == "--help" || command == "-h" ||
      SameWord(command, "HELP")) {
    return {arguments, {}};
  }
  // The first element spells out std::pair so that the type of the list can be deduced; the others
  // may be bare braces.
  for (const auto& [word, alone] :
       {std::pair{"LIST", Command::kList}, {"REPAIR", Command::kRepair}}) {
    if (!SameWord(command, word)) continue;
    if (words.size() > 1)
      return Refuse(std::string(word) + " takes no more words, but got " + words[1]);
    arguments.command = alone;
    return {arguments, {}};
  }
  if (SameWord(command, "DIR")) return ParseDirWords(words);
  if (SameWord(command, "RESTORE")) return ParseRestoreWords(words);
  if (SameWord(command, "VERIFY")) return ParseVerifyWords(words);
  if (!SameWord(command, "BACKUP")) return Refuse("unknown command " + command);
  arguments.command = Command::kBackup;
  bool have_source = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    std::string error;
    // A leading slash always means a switch here. An empty word goes on to ParseSource, which
    // refuses it as too short, unless a source was already given.
    if (!word.empty() && word.front() == '/') {
      error = ParseSwitches(word, arguments);
    } else if (have_source) {
      error = "BACKUP reads one disk, but got " + word + " as well";
    } else {
      error = ParseSource(word, arguments);
      have_source = true;
    }
    if (!error.empty()) return Refuse(error);
  }
  if (!have_source) return Refuse("BACKUP needs the disk to read, as in A:\\*.*");
  return {arguments, {}};
}

bool MatchesEveryFile(std::string_view pattern) {
  return pattern == "*.*" || pattern == "*";
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // "*" needs this shortcut: split below, it has an empty extension pattern and would match only
  // names without an extension.
  if (MatchesEveryFile(pattern)) return true;
  const auto [name_base, name_extension] = SplitExtension(name);
  const auto [pattern_base, pattern_extension] = SplitExtension(pattern);
  // Base and extension must both match, so a star never reaches across the last dot: "*.TXT" takes
  // "a.b.txt" but not "a.txt.bak".
  return MatchesPart(name_base, pattern_base) && MatchesPart(name_extension, pattern_extension);
}

}  // namespace tapefront::tape
