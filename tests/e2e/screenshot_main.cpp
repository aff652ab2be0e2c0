// Runs tapefront to one of the README's scenes and writes the terminal's cells, one line per row
// and "codepoint foreground background" per cell, for scripts/pictures to render.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "terminal_session.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "main") != 0 && std::strcmp(argv[1], "closing") != 0)) {
    std::fprintf(stderr, "usage: screenshot main|closing OUTPUT\n");
    return 2;
  }
  tapefront::e2e::TerminalSession session;
  if (std::strcmp(argv[1], "main") == 0) {
    session.Send("\x1b[B\t");
    session.Send("DISK 01");
  } else {
    session.Send("\x1b[Z");
    session.Send("\r");
  }
  std::ofstream out(argv[2]);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto cell = session.At(row, column);
      out << std::hex << static_cast<unsigned>(cell.glyph) << std::dec << ' ' << cell.color << ' '
          << cell.background << (column < 80 ? ' ' : '\n');
    }
  }
  return 0;
}
