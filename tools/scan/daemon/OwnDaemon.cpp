// Starting, reusing and stopping SCAN's own clamd. Every start and stop
// happens under the folder's exclusive lock, so two SCANs starting at once
// load the signatures once, and no daemon is ended while a scan uses it.
#include "scan/daemon/OwnDaemon.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "scan/daemon/ClamdClient.h"
#include "scan/daemon/Supervisor.h"

namespace qel::scan {
namespace fs = std::filesystem;

namespace {

// Upper bound on start()'s wait for the new daemon to answer PING, polled every 50 ms.
constexpr auto kStartLimit = std::chrono::seconds(300);
// Milliseconds for poll: how long endDaemon waits for the supervisor to exit after SIGTERM.
constexpr auto kStopLimitMs = 30'000;
constexpr double kDefaultIdleSeconds = 300;
// Keeps the socket path plus its NUL inside sun_path; ClamdClient::connect rejects longer paths as
// well.
constexpr std::size_t kSocketPathLimit = 107;

double idleSeconds() {
  const char* text = std::getenv("QEL_SCAN_IDLE_SECONDS");
  if (text == nullptr) return kDefaultIdleSeconds;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // Accepted only when the whole text parses and is at least 1: "90" gives 90, while "90s" or
  // "0.5" fall back to 300.
  return end != text && *end == '\0' && seconds >= 1 ? seconds : kDefaultIdleSeconds;
}

// Rewritten from the folder's paths and the chosen database on each start. Foreground yes keeps
// clamd from detaching from the process that runs it. Failure is judged only by the stream's state
// after the flush.
bool writeConfig(const DaemonFiles& files, const fs::path& database) {
  std::ofstream out(files.config(), std::ios::trunc);
  out << "# Written by QEL's SCAN on every start of its own clamd; edits are lost.\n"
      << "LocalSocket " << files.socket().string() << "\n"
      << "LocalSocketMode 600\n"
      << "FixStaleSocket yes\n"
      << "Foreground yes\n"
      << "DatabaseDirectory " << database.string() << "\n"
      << "LogFile " << files.log().string() << "\n"
      << "LogTime yes\n"
      << "SelfCheck 600\n"
      << "AlertExceedsMax yes\n";
  return static_cast<bool>(out.flush());
}

// Returns the last non-empty line that holds containing, or empty when nothing matches or the file
// cannot be read. An empty containing matches every non-empty line.
std::string lastLine(const fs::path& file, std::string_view containing) {
  std::ifstream in(file);
  std::string found;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.find(containing) != std::string::npos) found = line;
  }
  return found;
}

// Prefers clamd's last ERROR log line and falls back to the last line of its captured output.
std::string startFailure(const DaemonFiles& files) {
  std::string reason = lastLine(files.log(), "ERROR");
  if (reason.empty()) reason = lastLine(files.output(), "");
  return "the ClamAV daemon did not start" + (reason.empty() ? std::string{} : ": " + reason);
}

// The supervisor named in the state file, when that process is alive and
// really is one of ours (a stale file may name a process that reused the pid).
UniqueFd supervisorHandle(const DaemonFiles& files) {
  const std::optional<DaemonState> state = readState(files);
  // A missing or unparsable state file, or a pid of zero or less, means no daemon.
  if (!state || state->supervisor <= 0) return {};
  // The pidfd pins this exact process, so a signal sent through it later cannot reach a process
  // that reused the pid. The comm test then rejects a live process with another name.
  UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, state->supervisor, 0)));
  if (!handle) return {};
  std::ifstream comm("/proc/" + std::to_string(state->supervisor) + "/comm");
  std::string name;
  std::getline(comm, name);
  if (name != "qel-scan-clamd") return {};
  return handle;
}

// With the exclusive lock held: ends the daemon, if any, and clears its files.
bool endDaemon(const DaemonFiles& files) {
  UniqueFd supervisor = supervisorHandle(files);
  // True only when SIGTERM was delivered to a verified supervisor.
  const bool running = supervisor.valid() && ::syscall(SYS_pidfd_send_signal, supervisor.get(), SIGTERM, nullptr, 0) == 0;
  if (running) {
    // A pidfd turns readable when its process exits, so poll returns as soon as the supervisor is
    // gone, or after kStopLimitMs. Either way the files are cleared below.
    pollfd wait{supervisor.get(), POLLIN, 0};
    ::poll(&wait, 1, kStopLimitMs);
  }
  std::error_code ignored;
  // Removed even when nothing ran, so a stale state or socket cannot mislead the next open.
  fs::remove(files.state(), ignored);
  fs::remove(files.socket(), ignored);
  return running;
}

}  // namespace

OwnDaemon::OwnDaemon(DaemonFiles files, SignatureSet signatures, fs::path clamd)
    : files_(std::move(files)), signatures_(std::move(signatures)), clamd_(std::move(clamd)) {}

OwnDaemon::~OwnDaemon() {
  // Only an object whose open succeeded marks use, so the idle time counts from the end of its
  // use.
  if (opened_) touchLastUse(files_);
}

bool OwnDaemon::runningOnOurSignatures() const {
  const std::optional<DaemonState> state = readState(files_);
  // Reuse needs both the same database directory in the state file and a live PONG on the socket.
  return state && state->database == signatures_.directory && ClamdClient(files_.socket()).ping();
}

bool OwnDaemon::open(std::ostream& progress, std::string& why) {
  if (!makePrivateFolder(files_.folder, why)) return false;
  // Checked before locking, so an unusable folder fails without waiting for other SCANs.
  if (files_.socket().string().size() > kSocketPathLimit) {
    why = "the runtime folder's path is too long for a socket: " + files_.folder.string();
    return false;
  }
  lock_ = FolderLock(files_);
  // exclusive() blocks while any other SCAN holds the lock, shared or exclusive, so a daemon in
  // use is never replaced.
  if (!lock_.exclusive()) {
    why = "cannot lock " + files_.lock().string();
    return false;
  }
  if (!runningOnOurSignatures()) {
    // Clears whatever daemon the state names, possibly one on other signatures, before starting
    // afresh.
    endDaemon(files_);
    if (!start(progress, why)) return false;
  }
  touchLastUse(files_);
  // From here on, others may use the daemon too; it is not ended while any holds the lock.
  lock_.shared();
  opened_ = true;
  return true;
}

bool OwnDaemon::start(std::ostream& progress, std::string& why) {
  std::error_code ignored;
  // Old log and output go first, so startFailure reads only lines from this start.
  fs::remove(files_.log(), ignored);
  fs::remove(files_.output(), ignored);
  if (!writeConfig(files_, signatures_.directory)) {
    why = "cannot write " + files_.config().string();
    return false;
  }
  touchLastUse(files_);
  progress << "Loading the ClamAV signatures (first scan only; later scans reuse them)..." << std::endl;
  // Flushes all stdio buffers before fork, so the child does not hold copies of pending output and
  // write them out again.
  std::fflush(nullptr);

  const SupervisorSettings settings{files_, clamd_, signatures_.directory, idleSeconds()};
  const pid_t supervisor = ::fork();
  if (supervisor < 0) {
    why = "cannot start the ClamAV daemon: fork failed";
    return false;
  }
  // _Exit ends the child with the supervisor's status without running destructors or atexit
  // handlers copied from the parent.
  if (supervisor == 0) std::_Exit(runSupervisor(settings));

  const ClamdClient client(files_.socket());
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WNOHANG keeps the loop polling. A supervisor that has already exited, now reaped, means
    // clamd did not come up.
    if (::waitpid(supervisor, &status, WNOHANG) == supervisor) {
      why = startFailure(files_);
      return false;
    }
    if (client.ping()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(supervisor, SIGTERM);
  ::waitpid(supervisor, nullptr, 0);
  // Reached only after the supervisor has been signalled and reaped; the count here is 300.
  why = "the ClamAV daemon did not answer within " + std::to_string(kStartLimit.count()) + " seconds";
  return false;
}

bool stopOwnDaemon(const DaemonFiles& files, bool& wasRunning, std::string& why) {
  wasRunning = false;
  std::error_code error;
  // No folder means no daemon and no error, with wasRunning left false.
  if (!fs::exists(files.folder, error)) return true;
  // The folder is vetted before the lock file inside it is opened.
  if (!isPrivateFolder(files.folder, why)) return false;
  FolderLock lock(files);
  if (!lock.exclusive()) {
    why = "cannot lock " + files.lock().string();
    return false;
  }
  wasRunning = endDaemon(files);
  return true;
}

}  // namespace qel::scan
