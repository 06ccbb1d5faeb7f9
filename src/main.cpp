// QEL's entry point: the only place that picks the real backends.
#include <unistd.h>

#include <cstdio>

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("qel: must be started on a terminal\n", stderr);
    return 2;
  }
  std::fputs("qel: the terminal device is not built yet\n", stderr);
  return 1;
}
