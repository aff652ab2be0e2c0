/* The key floor: in raw mode, writes its first argument once and answers every read from the
   terminal with its second argument, one call each way. */
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  struct termios modes;
  char key[64];
  if (argc < 3 || tcgetattr(STDIN_FILENO, &modes) != 0) return 1;
  cfmakeraw(&modes);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) return 1;
  const size_t reply = strlen(argv[2]);
  if (write(STDOUT_FILENO, argv[1], strlen(argv[1])) < 0) return 1;
  while (read(STDIN_FILENO, key, sizeof key) > 0) {
    if (write(STDOUT_FILENO, argv[2], reply) < 0) return 1;
  }
  return 0;
}
