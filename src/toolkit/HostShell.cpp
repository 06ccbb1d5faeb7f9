// Running command lines on the host.
#include "toolkit/HostShell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "toolkit/ChildProcess.h"
#include "toolkit/CommandLine.h"
#include "toolkit/InteractiveShell.h"
#include "toolkit/ProgramOutput.h"
#include "toolkit/ProgramSearch.h"
#include "toolkit/UniqueFd.h"

namespace qel {
namespace {

// The timeout sets how often a silent child is checked for having ended.
constexpr int kPollMilliseconds = 100;

// While the operator has the terminal, Ctrl-C and Ctrl-\ are for the
// child; QEL ignores them until it has the terminal back.
class TerminalSignalsIgnored {
 public:
  // The previous handlers are saved so the destructor can put them back once the child has
  // finished.
  TerminalSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInterrupt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~TerminalSignalsIgnored() {
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
    reclaimTerminal();
  }
  TerminalSignalsIgnored(const TerminalSignalsIgnored&) = delete;
  TerminalSignalsIgnored& operator=(const TerminalSignalsIgnored&) = delete;

 private:
  // A job-control shell that died without tidying up may leave the
  // terminal with its own process group; take it back.
  static void reclaimTerminal() {
    // The terminal is only taken back when stdin is a terminal whose foreground group is not
    // QEL's.
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A background process calling tcsetpgrp receives SIGTTOU, which would stop QEL. The signal is
    // therefore ignored for the call and then restored.
    sigaction(SIGTTOU, &ignore, &saved);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    sigaction(SIGTTOU, &saved, nullptr);
  }

  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

// An empty line counts as blank.
bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool isExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  // Directories and files without execute permission are both rejected.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

HostShell::HostShell(Console& console, DosFs& dosFs) : console_(console), dosFs_(dosFs) {}

HostShell::HostShell(Console& console, DosFs& dosFs, std::string searchPath)
    : console_(console), dosFs_(dosFs), searchPath_(std::move(searchPath)) {}

int HostShell::run(std::string_view commandLine) { return runLine(commandLine, false); }

int HostShell::runInteractive(std::string_view commandLine) { return runLine(commandLine, true); }

void HostShell::say(std::string_view message) {
  // The message starts on a fresh line if the cursor is mid-line. present shows it at once.
  if (console_.cursor().column != 1) console_.printLine();
  console_.printLine(message);
  console_.present();
}

int HostShell::runLine(std::string_view commandLine, bool interactive) {
  // A blank command line starts the interactive command shell.
  if (isBlankLine(commandLine)) return runShell();
  const std::optional<CommandLine> command = parseCommandLine(commandLine);
  if (!command) {
    say("Syntax error");
    return kStatusRedirectionFailed;
  }

  // The program: a path (through the drive map) or a name on the search path.
  const std::string& name = command->words.front();
  std::optional<std::filesystem::path> program;
  // A backslash, slash or colon marks a path, which goes through the drive map. A bare name is
  // searched on searchPath_ when it was given, otherwise on PATH; an unset PATH counts as empty.
  if (name.find_first_of("\\/:") != std::string::npos) {
    std::filesystem::path host;
    if (dosFs_.drives().resolveExisting(name, host) == 0 && isExecutableFile(host)) program = host;
  } else {
    const char* path = std::getenv("PATH");
    program = findProgram(name, searchPath_ ? *searchPath_ : std::string(path ? path : ""));
  }
  if (!program) {
    say("Bad command or file name");
    return kStatusNotFound;
  }

  UniqueFd input;
  // Without redirection or with the null device, input is /dev/null. The interactive branch passes
  // STDIN_FILENO instead when no input was named.
  if (!command->input || isNullDevice(*command->input)) {
    input.reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
  } else if (std::filesystem::path host; dosFs_.drives().resolveExisting(*command->input, host) == 0) {
    // O_NONBLOCK keeps opening a FIFO from blocking. Directories are refused, and the flags are
    // then cleared so the child reads in blocking mode.
    input.reset(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (input && (fstat(input.get(), &info) != 0 || S_ISDIR(info.st_mode))) input.reset();
    if (input) fcntl(input.get(), F_SETFL, 0);
  }
  if (!input) {
    say("File not found");
    return kStatusRedirectionFailed;
  }

  UniqueFd output;
  if (command->output) {
    std::filesystem::path host = "/dev/null";
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (command->append ? O_APPEND : O_TRUNC);
    // host starts as /dev/null, so the null device opens that. Any other name goes through
    // resolveNew and is appended to or truncated as the command asked.
    if (isNullDevice(*command->output) || dosFs_.drives().resolveNew(*command->output, host) == 0) {
      output.reset(open(host.c_str(), flags, 0666));
    }
    if (!output) {
      say("File creation error");
      return kStatusRedirectionFailed;
    }
  }

  std::vector<std::string> words = command->words;
  const std::vector<std::string> environment = environmentWith({});
  if (interactive) {
    int signal = 0;
    // The child gets the terminal's stdin and stdout unless they are redirected, and always its
    // stderr.
    int status = console_.handOver([&] {
      TerminalSignalsIgnored guard;
      const ChildStreams streams{command->input ? input.get() : STDIN_FILENO,
                                 output ? output.get() : STDOUT_FILENO, STDERR_FILENO};
      const pid_t pid = startChild(*program, words, environment, streams);
      if (pid < 0) return -1;
      return waitForChild(pid, signal);
    });
    // -1 from the lambda marks a child that could not be started.
    if (status < 0) {
      say("Cannot execute " + name);
      return kStatusNotStarted;
    }
    if (signal != 0) say(name + " ended abnormally (signal " + std::to_string(signal) + ")");
    return status;
  }

  // Without the terminal, the child's stdout (unless redirected) and stderr share one pipe, which
  // captureOutput prints.
  std::array<int, 2> pipeEnds{};
  if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
    say("Cannot execute " + name);
    return kStatusNotStarted;
  }
  UniqueFd readEnd(pipeEnds[0]);
  UniqueFd writeEnd(pipeEnds[1]);
  const ChildStreams streams{input.get(), output ? output.get() : writeEnd.get(), writeEnd.get()};
  const pid_t pid = startChild(*program, words, environment, streams);
  // Closing QEL's copy is needed for read to report end of output once the child's ends are
  // closed. Otherwise the loop would never see end of file.
  writeEnd.reset();  // the child holds the only write end now
  if (pid < 0) {
    say("Cannot execute " + name);
    return kStatusNotStarted;
  }
  int signal = 0;
  const int status = captureOutput(pid, readEnd.get(), signal);
  if (signal != 0) say(name + " ended abnormally (signal " + std::to_string(signal) + ")");
  return status;
}

// Prints what the child writes until it has ended and its output is read.
// A descendant that keeps the pipe open after the child has ended does not
// hold the run up.
int HostShell::captureOutput(pid_t pid, int readFd, int& signal) {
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
        printer.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        console_.present();
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // A read of 0 (end of file) or a failed read stops the loop.
      break;  // end of output
    }
    if (polled < 0 || ended) break;
    // The child is checked only when poll timed out with nothing to read.
    ended = childEnded(pid, status, signal);
  }
  printer.finish();
  // If end of output came before the child was seen to end, this waits for it here.
  if (!ended) status = waitForChild(pid, signal);
  console_.present();
  return status;
}

int HostShell::runShell() {
  // SHELL may be unset, in which case getenv passes a null pointer.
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
  // When the shell reports the directory it ended in, that becomes the current directory in the
  // drive map.
  if (const auto directory = shell->finalDirectory()) dosFs_.drives().enterDirectory(*directory);
  return status;
}

}  // namespace qel
