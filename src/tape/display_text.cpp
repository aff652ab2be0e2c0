// Walking text character by character in the program's character set (character_set.h).
#include "tape/display_text.h"

#include <vector>

#include "tape/character_set.h"

namespace tapefront::tape {
namespace {

// Splits text into characters of the locale's character set, so that showing, measuring and
// cutting it work on whole characters instead of bytes. Characters does the decoding, and
// VisibleText, DisplayWidth and KeepEnd walk its result. Each record's bytes are a view into the
// caller's text, which must outlive the records.
struct Character {
  std::string_view bytes;
  char32_t code = 0;
  bool valid = false;
};

std::vector<Character> Characters(std::string_view text) {
  std::vector<Character> characters;
  // One conversion state runs through the whole text, as a character set with shift states needs.
  std::mbstate_t state{};
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter next = NextCharacter(text.substr(at), state);
    // NUL, invalid or cut off: one byte, a control character when it is one.
    characters.push_back({text.substr(at, next.length), next.code, next.valid || next.code < 0x80});
    at += next.length;
  }
  return characters;
}

// An invalid byte counts one column, the same as the "?" VisibleText shows for it.
int Width(const Character& character) {
  return character.valid ? CharacterColumns(character.code) : 1;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string visible;
  for (const Character& character : Characters(text)) {
    if (!character.valid) {
      visible += '?';
    } else if (character.code < 0x20 || character.code == 0x7f) {
      visible += '^';
      // Flipping this bit gives the caret letter: 0x0A becomes 0x4A, "J", and 0x7F becomes 0x3F,
      // "?".
      visible += static_cast<char>(character.code ^ 0x40);
    } else {
      visible += character.bytes;
    }
  }
  return visible;
}

int DisplayWidth(std::string_view text) {
  int width = 0;
  for (const Character& character : Characters(text)) width += Width(character);
  return width;
}

std::string PadToWidth(std::string_view text, int width) {
  std::string padded(text);
  // Counted in columns, not bytes: "é" padded to 4 gets three blanks however many bytes it has.
  const int taken = DisplayWidth(text);
  if (taken < width) padded.append(static_cast<std::size_t>(width - taken), ' ');
  return padded;
}

std::string KeepEnd(std::string_view text, int width) {
  if (DisplayWidth(text) <= width) return std::string(text);
  const std::vector<Character> characters = Characters(text);
  std::string kept;
  // The three columns of the dots are taken from the start: "ABCDEFGH" in 6 columns becomes
  // "...FGH". Below 3 columns nothing fits and the result is empty.
  int taken = 3;
  for (auto character = characters.rbegin(); character != characters.rend(); ++character) {
    taken += Width(*character);
    // A two-column character that would pass the limit is dropped whole, so the result can be one
    // column short.
    if (taken > width) break;
    kept.insert(0, character->bytes);
  }
  return width >= 3 ? "..." + kept : kept;
}

std::string DosPath(std::string_view name) {
  std::string dos(name);
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

}  // namespace tapefront::tape
