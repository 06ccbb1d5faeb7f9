// QEL's entry point: the only place that picks the real backends (the
// terminal or none, the host's drives, the host shell). It reads QEL_HOME,
// XDG_CONFIG_HOME and HOME here; the parts below read their own (TERM,
// QEL_DRIVES, PATH, SHELL, ENV, TMPDIR, QEL_BOARD_NAME). The command line
// is read first: --help and the unattended run (--batch) never touch the
// terminal.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "batch/archives/BatchArchives.h"
#include "batch/program/BatchOptions.h"
#include "batch/program/BatchProgram.h"
#include "batch/host/StopSignals.h"
#include "state/App.h"
#include "app/ProcessingStart.h"
#include "app/Qel.h"
#include "app/StartUp.h"
#include "toolkit/screen/Console.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/host/OwnExecutable.h"
#include "toolkit/host/ProgramHome.h"
#include "toolkit/host/VersionText.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/shell/ProgramSearch.h"
#include "toolkit/terminal/TerminalDevice.h"

// Last, and without its macros (clear, move, ...): only for curses_version().
#define NCURSES_NOMACROS
#include <curses.h>

namespace {

// The tools QEL ships, found from qel's own file, never from where it was
// built: tools/ beside it in a build tree (or a copy of one), lib/qel/ of
// its prefix once installed.
std::filesystem::path toolsDirectory() { return qel::host::besideOwnProgram({"tools", QEL_TOOLS_FROM_PROGRAM}); }

std::string versionText() {
  const std::filesystem::path tools = toolsDirectory();
  std::error_code error;
  const bool there = std::filesystem::is_directory(tools, error);
  return qel::host::versionLine("qel") + "libzip " + zip_libzip_version() + ", " + curses_version() +
         "\nTools (PKZIP, PKUNZIP, SCAN): " + tools.string() +
         (there ? "" : " (MISSING: only programs on PATH can be run)") + "\n";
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

// QEL.CFG's DOS path in the program directory: QEL_HOME, else the per-user
// directory, which the full-screen program creates when it is missing. It is
// fixed here, once, and never follows the work directory. nullopt with the
// reason when there is none QEL can use.
std::optional<std::string> programConfigPath(const qel::DosFs& fs, bool create, std::string& problem) {
  std::optional<std::string> home = environmentValue("QEL_HOME");
  const bool chosen = home.has_value();
  if (!home) {
    const auto user = qel::host::userProgramDirectory([](const char* name) {
      return environmentValue(name).value_or(std::string());
    });
    if (!user) {
      problem = "no program directory: set QEL_HOME, XDG_CONFIG_HOME or HOME";
      return std::nullopt;
    }
    if (create) {
      if (const std::error_code error = qel::host::makePrivateDirectory(*user)) {
        problem = "cannot create the program directory " + user->string() + ": " + error.message();
        return std::nullopt;
      }
    } else if (!std::filesystem::is_directory(*user)) {
      problem = "no program directory " + user->string() + " with a QEL.CFG; run qel on a terminal to make one";
      return std::nullopt;
    }
    home = user->string();
  }
  std::optional<std::string> configPath = qel::configPathFor(fs, home);
  if (!configPath) {
    problem = chosen ? "QEL_HOME names no directory QEL can use: " + *home
                     : "the program directory " + *home +
                           " is on no drive QEL can use (see QEL_DRIVES), or its DOS path is too long for QEL.CFG; "
                           "set QEL_HOME";
  }
  return configPath;
}

// A closed standard stream would be taken by the next file QEL opens, and a
// program's output could land in it: each gets the null device instead.
void keepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
}

// qel --batch: no terminal, no questions; the exit status says the outcome.
int batchMain(const qel::BatchOptions& options) {
  keepStandardStreamsOpen();
  // Before the drive map may move the process to another directory.
  const std::vector<std::string> paths = qel::anchoredPaths(options.paths);
  qel::BatchEnd end;
  try {
    qel::appendToPath(toolsDirectory());
    qel::DosFs fs(qel::dos::Drives::fromEnvironment());
    std::string problem;
    const std::optional<std::string> configPath = programConfigPath(fs, false, problem);
    if (!configPath) {
      std::fprintf(stderr, "qel: %s\n", problem.c_str());
      return qel::kBatchUsage;
    }
    end = qel::runBatchProgram(fs, *configPath, options, paths, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qel: %s\n", error.what());
    return qel::kBatchFailed;
  }
  // Everything the run made is gone by now, its scratch directory too.
  if (end.signal != 0) qel::endBySignal(end.signal);
  return end.status;
}

}  // namespace

int main(int argc, char** argv) {
  const qel::BatchOptions options = qel::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help || options.version) {
    std::fputs((options.help ? qel::helpText() : versionText()).c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "qel: %s\nTry 'qel --help' for more information.\n", options.error.c_str());
    return qel::kBatchUsage;
  }
  if (options.batch) return batchMain(options);

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("qel: must be started on a terminal (qel --batch works without one; see qel --help)\n", stderr);
    return 2;
  }
  try {
    qel::appendToPath(toolsDirectory());
    qel::DosFs fs(qel::dos::Drives::fromEnvironment());
    std::string problem;
    const std::optional<std::string> configPath = programConfigPath(fs, true, problem);
    if (!configPath) {
      std::fprintf(stderr, "qel: %s\n", problem.c_str());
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
