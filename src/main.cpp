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
#include "toolkit/host/ProgramHome.h"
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
    // The program directory is fixed here, once: QEL_HOME, else the per-user
    // directory. It never follows the work directory.
    std::optional<std::string> home = environmentValue("QEL_HOME");
    const bool chosen = home.has_value();
    if (!home) {
      const auto user = qel::host::userProgramDirectory([](const char* name) {
        return environmentValue(name).value_or(std::string());
      });
      if (!user) {
        std::fputs("qel: no program directory: set QEL_HOME, XDG_CONFIG_HOME or HOME\n", stderr);
        return 2;
      }
      if (const std::error_code error = qel::host::makePrivateDirectory(*user)) {
        std::fprintf(stderr, "qel: cannot create the program directory %s: %s\n", user->c_str(),
                     error.message().c_str());
        return 2;
      }
      home = user->string();
    }
    const std::optional<std::string> configPath = qel::configPathFor(fs, home);
    if (!configPath) {
      std::fprintf(stderr,
                   chosen ? "qel: QEL_HOME names no directory QEL can use: %s\n"
                          : "qel: the program directory %s is on no drive QEL can use (see QEL_DRIVES), or its "
                            "DOS path is too long for QEL.CFG; set QEL_HOME\n",
                   home->c_str());
      return 2;
    }

    qel::TerminalDevice terminal;
    qel::Console console(terminal);
    qel::HostShell shell(console, fs);
    qel::App app(console, fs, shell);
    app.ConfigPath = *configPath;
    return qel::runQel(app, commandTail(argc, argv), qel::fullScreenProcedures());
  } catch (const qel::OperatorBreak&) {
    // The terminal is already back to normal: the device went out of scope.
    std::fputs("qel: ended by Ctrl-C\n", stderr);
    return 130;
  } catch (const qel::TerminalGone&) {
    return 129;  // hung up: nobody is left to read a message
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qel: %s\n", error.what());
    return 1;
  }
}
