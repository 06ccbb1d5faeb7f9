// QEL's entry point: the only place that picks the real backends.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "Demo.h"
#include "toolkit/Console.h"
#include "toolkit/TerminalDevice.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("qel: must be started on a terminal\n", stderr);
    return 2;
  }
  try {
    qel::TerminalDevice terminal;
    qel::Console console(terminal);
    return qel::runDemo(console);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qel: %s\n", error.what());
    return 1;
  }
}
