// Running command lines on the host.
#include "toolkit/shell/HostShell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "toolkit/shell/ChildProcess.h"
#include "toolkit/shell/CommandLine.h"
#include "toolkit/shell/InteractiveShell.h"
#include "toolkit/shell/ProgramOutput.h"
#include "toolkit/shell/ProgramSearch.h"
#include "toolkit/host/ScopedSignal.h"
#include "toolkit/host/UniqueFd.h"

namespace qel {
namespace {

constexpr int kPollMilliseconds = 100;

// While the operator has the terminal, Ctrl-C and Ctrl-\ are for the
// child; QEL ignores them until it has the terminal back.
class TerminalSignalsIgnored {
 public:
  TerminalSignalsIgnored() = default;
  ~TerminalSignalsIgnored() { reclaimTerminal(); }  // still ignoring them
  TerminalSignalsIgnored(const TerminalSignalsIgnored&) = delete;
  TerminalSignalsIgnored& operator=(const TerminalSignalsIgnored&) = delete;

 private:
  // A job-control shell that died without tidying up may leave the
  // terminal with its own process group; take it back.
  static void reclaimTerminal() {
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
    host::ScopedSignal backgroundWrite(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpgrp());
  }

  host::ScopedSignal interrupt_{SIGINT, SIG_IGN};
  host::ScopedSignal quit_{SIGQUIT, SIG_IGN};
};

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool isExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

HostShell::HostShell(Console& console, DosFs& dosFs) : console_(console), dosFs_(dosFs) {}

HostShell::HostShell(Console& console, DosFs& dosFs, std::string searchPath)
    : console_(console), dosFs_(dosFs), searchPath_(std::move(searchPath)) {}

int HostShell::run(std::string_view commandLine) { return runLine(commandLine, false, nullptr); }

int HostShell::run(std::string_view commandLine, const OutputSink& sink) { return runLine(commandLine, false, &sink); }

int HostShell::runInteractive(std::string_view commandLine) { return runLine(commandLine, true, nullptr); }

void HostShell::say(std::string_view message, const OutputSink* sink) {
  if (sink != nullptr) {
    if (*sink) (*sink)(std::string(message) + "\n");
    return;
  }
  if (console_.cursor().column != 1) console_.printLine();
  console_.printLine(message);
  console_.present();
}

std::optional<std::filesystem::path> HostShell::locateProgram(const std::string& name) const {
  if (name.find_first_of("\\/:") != std::string::npos) {
    std::filesystem::path host;
    if (dosFs_.drives().resolveExisting(name, host) == 0 && isExecutableFile(host)) return host;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  return findProgram(name, searchPath_ ? *searchPath_ : std::string(path ? path : ""));
}

UniqueFd HostShell::openInput(const std::optional<std::string>& target) const {
  if (!target || isNullDevice(*target)) return UniqueFd(open("/dev/null", O_RDONLY | O_CLOEXEC));
  std::filesystem::path host;
  if (dosFs_.drives().resolveExisting(*target, host) != 0) return {};
  // Non-blocking for the open only, so that a named pipe cannot hold QEL up.
  UniqueFd input(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (input && (fstat(input.get(), &info) != 0 || S_ISDIR(info.st_mode))) input.reset();
  if (input) fcntl(input.get(), F_SETFL, 0);
  return input;
}

UniqueFd HostShell::openOutput(const std::string& target, bool append) const {
  std::filesystem::path host = "/dev/null";
  if (!isNullDevice(target) && dosFs_.drives().resolveNew(target, host) != 0) return {};
  return UniqueFd(open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666));
}

int HostShell::runLine(std::string_view commandLine, bool interactive, const OutputSink* sink) {
  if (isBlankLine(commandLine)) return runShell();
  const std::optional<CommandLine> command = parseCommandLine(commandLine);
  if (!command) {
    say("Syntax error", sink);
    return kStatusRedirectionFailed;
  }
  const std::string& name = command->words.front();
  const std::optional<std::filesystem::path> program = locateProgram(name);
  if (!program) {
    say("Bad command or file name", sink);
    return kStatusNotFound;
  }
  const UniqueFd input = openInput(command->input);
  if (!input) {
    say("File not found", sink);
    return kStatusRedirectionFailed;
  }
  UniqueFd output;
  if (command->output) {
    output = openOutput(*command->output, command->append);
    if (!output) {
      say("File creation error", sink);
      return kStatusRedirectionFailed;
    }
  }

  int signal = 0;
  int status = 0;
  if (interactive) {
    // The terminal stays the child's standard streams where the line does
    // not redirect them.
    const ChildStreams streams{command->input ? input.get() : STDIN_FILENO,
                               output ? output.get() : STDOUT_FILENO, STDERR_FILENO};
    status = console_.handOver([&] {
      TerminalSignalsIgnored guard;
      const pid_t pid = startChild(*program, command->words, environmentWith({}), streams);
      return pid < 0 ? -1 : waitForChild(pid, signal);
    });
  } else {
    status = runCaptured(*program, command->words, input.get(), output.get(), sink, signal);
  }
  if (status < 0) {
    say("Cannot execute " + name, sink);
    return kStatusNotStarted;
  }
  if (signal != 0) say(name + " ended abnormally (signal " + std::to_string(signal) + ")", sink);
  return status;
}

// Standard output (unless redirected) and standard error go through a pipe
// into the console. -1 when the program cannot be started.
int HostShell::runCaptured(const std::filesystem::path& program, const std::vector<std::string>& words, int input,
                           int output, const OutputSink* sink, int& signal) {
  std::array<int, 2> pipeEnds{};
  if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) return -1;
  UniqueFd readEnd(pipeEnds[0]);
  UniqueFd writeEnd(pipeEnds[1]);
  const ChildStreams streams{input, output >= 0 ? output : writeEnd.get(), writeEnd.get(), sink != nullptr};
  console_.present();  // what the screen says while the program works
  const pid_t pid = startChild(program, words, environmentWith({}), streams);
  writeEnd.reset();  // the child holds the only write end now
  if (pid < 0) return -1;
  return captureOutput(pid, readEnd.get(), sink, signal);
}

// Prints what the child writes until it has ended and its output is read.
// A descendant that keeps the pipe open after the child has ended does not
// hold the run up.
int HostShell::captureOutput(pid_t pid, int readFd, const OutputSink* sink, int& signal) {
  ProgramOutput printer(console_);
  std::array<char, 4096> buffer{};
  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd ready{readFd, POLLIN, 0};
    const int polled = poll(&ready, 1, ended ? 0 : kPollMilliseconds);
    if (polled < 0 && errno == EINTR) continue;
    if (polled > 0) {
      const ssize_t got = read(readFd, buffer.data(), buffer.size());
      if (got > 0) {
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
        if (sink != nullptr) {
          if (*sink) (*sink)(piece);
          continue;
        }
        printer.write(piece);
        console_.present();
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      break;  // end of output
    }
    if (polled < 0 || ended) break;
    ended = childEnded(pid, status, signal);
  }
  printer.finish();
  if (!ended) status = waitForChild(pid, signal);
  console_.present();
  return status;
}

int HostShell::runShell() {
  std::optional<InteractiveShell> shell = InteractiveShell::prepare(std::getenv("SHELL"));
  if (!shell) {
    say("Cannot execute the command shell");
    return kStatusNotStarted;
  }
  const std::vector<std::string> environment = environmentWith(shell->environment());
  const int status = console_.handOver([&] {
    TerminalSignalsIgnored guard;
    const pid_t pid = startChild(shell->program(), shell->words(), environment, ChildStreams{});
    if (pid < 0) return kStatusNotStarted;
    int signal = 0;
    return waitForChild(pid, signal);
  });
  if (const auto directory = shell->finalDirectory()) dosFs_.drives().enterDirectory(*directory);
  return status;
}

}  // namespace qel
