/* The start-up floor: the least a dynamically linked program can do to show the same first
   frame. Writes its argument in one call, then blocks reading the terminal. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char key[64];
  if (argc > 1 && write(STDOUT_FILENO, argv[1], strlen(argv[1])) < 0) return 1;
  while (read(STDIN_FILENO, key, sizeof key) > 0) {
  }
  return 0;
}
