/* The start-up floor for a program that keeps the terminal library shared: as the first floor
   program, after loading the terminal's terminfo entry. */
#include <curses.h>
#include <string.h>
#include <term.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char key[64];
  int status = 0;
  if (setupterm(NULL, STDOUT_FILENO, &status) != OK) return 1;
  if (argc > 1 && write(STDOUT_FILENO, argv[1], strlen(argv[1])) < 0) return 1;
  while (read(STDIN_FILENO, key, sizeof key) > 0) {
  }
  return 0;
}
