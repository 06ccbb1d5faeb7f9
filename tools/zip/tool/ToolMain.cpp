// The common start, end and output of the archive tools.
#include "zip/tool/ToolMain.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>

#include "zip/tool/ToolError.h"

namespace qel::zip {

// The library starts before run; argv[0] is left out of the arguments. ToolError is caught before
// std::exception so its own status survives; any other exception exits with kExitFailure.
int toolMain(std::string_view name, int argc, char** argv, ToolRun run) {
  if (sodium_init() < 0) {
    std::cerr << name << ": cannot start the cryptography library\n";
    return kExitFailure;
  }
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ToolError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return error.status();
  } catch (const std::exception& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return kExitFailure;
  }
}

void writeOut(std::string_view text) {
  // Flushing at every call makes the text appear at once and lets a write error surface here, with
  // errno's text.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw ToolError("cannot write to standard output: " + systemText(errno));
}

}  // namespace qel::zip
