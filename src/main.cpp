// QEL's entry point: the only place that picks the real backends (the
// terminal, the host's drives, the host shell) and reads the environment.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "state/App.h"
#include "app/ProcessingStart.h"
#include "app/Qel.h"
#include "app/StartUp.h"
#include "toolkit/screen/Console.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/shell/ProgramSearch.h"
#include "toolkit/terminal/TerminalDevice.h"

namespace {

// The tools QEL ships: beside the binary when they are there (an installed
// or copied build), else where this build put them.
std::filesystem::path toolsDirectory() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto beside = self.parent_path() / "tools";
    if (std::filesystem::is_directory(beside, error)) return beside;
  }
  return QEL_TOOLS_DIR;
}

// The arguments joined with blanks: the command tail.
std::string commandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("qel: must be started on a terminal\n", stderr);
    return 2;
  }
  try {
    qel::appendToPath(toolsDirectory());
    qel::DosFs fs(qel::dos::Drives::fromEnvironment());
    const std::optional<std::string> home = environmentValue("QEL_HOME");
    const std::optional<std::string> configPath = qel::configPathFor(fs, home);
    if (!configPath) {
      if (home) {
        std::fprintf(stderr, "qel: QEL_HOME names no directory QEL can use: %s\n", home->c_str());
      } else {
        std::fputs("qel: the program directory's DOS path is too long for QEL.CFG; set QEL_HOME\n", stderr);
      }
      return 2;
    }

    qel::TerminalDevice terminal;
    qel::Console console(terminal);
    qel::HostShell shell(console, fs);
    qel::App app(console, fs, shell);
    app.ConfigPath = *configPath;
    return qel::runQel(app, commandTail(argc, argv), qel::fullScreenProcedures());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qel: %s\n", error.what());
    return 1;
  }
}
