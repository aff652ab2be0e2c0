// Word wrap by characters of the program's character set, so that a label in UTF-8 counts right.
#include "tape/message_text.h"

#include <cstdio>
#include <ctime>

#include "tape/character_set.h"

namespace tapefront::tape {
// The conversion state is carried from one character to the next, and `at` moves by the bytes each
// one took, so a two-byte character adds 1 to the count.
std::size_t Characters(std::string_view text) {
  std::mbstate_t state{};
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count)
    at += NextCharacter(text.substr(at), state).length;
  return count;
}

std::string WrapText(std::string_view text, int columns) {
  // For 80 columns this is 79; one column or less still leaves room for 1.
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
  std::string wrapped;
  std::size_t line = 0;  // characters on the line being filled
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      wrapped += '\n';
      line = 0;
      ++at;
      continue;
    }
    // Stops at a newline too, which is left for the next round to handle.
    const std::size_t end = text.find_first_of(" \n", at);
    const std::string_view word = text.substr(at, end - at);
    const std::size_t width = Characters(word);
    // The 1 is the blank before the word: with 70 characters on the line, a word of 8 just fits
    // into 79 and one of 9 moves down. An empty line takes a word of whatever length, so no blank
    // line comes before a long one.
    if (line > 0 && line + 1 + width > room) {
      wrapped += '\n';
      line = 0;
    } else if (line > 0) {
      wrapped += ' ';
      ++line;
    }
    wrapped += word;
    line += width;
    // Blanks are skipped here and one is put back only before a following word, so runs shrink to
    // one and trailing blanks vanish.
    at = end == std::string_view::npos ? text.size() : end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return wrapped;
}

std::string DosName(char drive, std::string_view name) {
  std::string dos = std::string(1, drive) + ":\\" + std::string(name);
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

std::string Megabytes(std::uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::string Bytes(std::uintmax_t bytes) {
  const std::string digits = std::to_string(bytes);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // Counts the digits still to come: in 682080 three are left at the fourth digit, which gives
    // 682,080. The first test keeps a comma from leading.
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped + (bytes == 1 ? " byte" : " bytes");
}

std::string Files(std::uintmax_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string LocalDate(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  // Stays zeroed when localtime cannot convert the time, so strftime never reads an unset struct.
  std::tm local{};
  if (const std::tm* converted = std::localtime(&time); converted != nullptr) local = *converted;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace tapefront::tape
