// The screen written by difference, in whatever order and with whatever moves the presenter
// chose, is the screen a whole repaint shows, on each kind of terminal it adapts to.
#include <gtest/gtest.h>

#include <sstream>

#include "session_fixture.h"

namespace tapefront::e2e {
namespace {

// Every cell: glyph, colours and attributes.
std::string Cells(const TerminalSession& session) {
  std::ostringstream cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ShownCell cell = session.At(row, column);
      cells << static_cast<unsigned>(cell.glyph) << ':' << cell.color << ':' << cell.background
            << (cell.bold ? "b" : "") << (cell.blink ? "k" : "") << (cell.reverse ? "r" : "")
            << ' ';
    }
    cells << '\n';
  }
  return cells.str();
}

class PresenterTest : public SessionTest {};

TEST_F(PresenterTest, UpdatesLeaveWhatARepaintShows) {
  const std::pair<const char*, const char*> terminals[] = {{"xterm-256color", "C.UTF-8"},
                                                           {"xterm", "C.UTF-8"},
                                                           {"vt100", "C"},
                                                           {"linux", "C.UTF-8"},
                                                           {"screen", "C"}};
  // The drive choice, focus round the ring both ways, the label typed, corrected and filled.
  const std::string keys[] = {
      "\x1b[B", "\x1b[A", "\t",     "xyz",
      "\x7f",   "\x1b[Z", "\x1b[Z", "0123456789abcdefghijklmnopqrstuvwxyzAB",
      "\t",     "\t"};
  for (const auto& [term, locale] : terminals) {
    SessionOptions options;
    options.term = term;
    options.locale = locale;
    TerminalSession& s = Start(options);
    int columns = 80;
    for (const auto& key : keys) {
      s.Send(key);
      const std::string updated = Cells(s);
      columns = columns == 80 ? 81 : 80;  // a new size: a whole repaint
      s.Resize(25, columns);
      ASSERT_EQ(updated, Cells(s)) << term << " after " << testing::PrintToString(key);
    }
  }
}

}  // namespace
}  // namespace tapefront::e2e
