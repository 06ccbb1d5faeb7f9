// Supervising clamd. Signals are taken with sigtimedwait, so there is no
// handler and no shared flag; the one-second wake-up checks idleness.
#include "Supervisor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "ProcessTitle.h"
#include "toolkit/host/UniqueFd.h"

namespace qel::scan {
namespace {

// Cuts every tie to the SCAN that started us: our own session (no terminal
// signals), no inherited descriptors (a caller reading SCAN's output must
// see its end when SCAN ends, and SCAN's lock must not stay held here).
void detach(const DaemonFiles& files) {
  ::setsid();
  UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  UniqueFd output(::open(files.output().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  ::dup2(null.get(), 0);
  ::dup2(null.get(), 1);
  ::dup2(output ? output.get() : null.get(), 2);
  ::close_range(3, ~0U, 0);
}

pid_t startClamd(const SupervisorSettings& settings, const sigset_t& original) {
  const pid_t supervisor = ::getpid();
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::sigprocmask(SIG_SETMASK, &original, nullptr);
  // clamd goes when we go, however we go.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != supervisor) ::_exit(1);
  const std::string program = settings.clamd.string();
  const std::string config = "--config-file=" + settings.files.config().string();
  char* const argv[] = {const_cast<char*>("clamd"), const_cast<char*>(config.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  ::_exit(127);
}

bool reaped(pid_t child, int& status) { return ::waitpid(child, &status, WNOHANG) == child; }

void endClamd(pid_t clamd) {
  int status = 0;
  ::kill(clamd, SIGTERM);
  for (int tenth = 0; tenth < 100; ++tenth) {
    if (reaped(clamd, status)) return;
    const timespec pause{0, 100'000'000};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(clamd, SIGKILL);
  ::waitpid(clamd, &status, 0);
}

// Whether a scan uses the daemon now: it holds the folder's lock shared.
bool inUse(const DaemonFiles& files) {
  FolderLock lock(files);
  return lock.valid() && !lock.tryExclusive();
}

}  // namespace

int runSupervisor(const SupervisorSettings& settings) {
  ProcessTitle title("qel-scan-clamd");
  title.show("qel-scan-clamd (starting)");
  detach(settings.files);
  sigset_t watched;
  sigset_t original;
  sigemptyset(&watched);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&watched, signal);
  ::sigprocmask(SIG_BLOCK, &watched, &original);
  ::signal(SIGPIPE, SIG_IGN);

  const pid_t clamd = startClamd(settings, original);
  if (clamd < 0) return 1;
  writeState(settings.files, DaemonState{::getpid(), settings.database});

  for (bool busy = true;;) {
    if (const bool now = inUse(settings.files); now != busy) {
      busy = now;
      title.show(busy ? "qel-scan-clamd (scanning)" : "qel-scan-clamd (idle)");
    }
    const timespec tick{1, 0};
    const int signal = ::sigtimedwait(&watched, nullptr, &tick);
    int status = 0;
    if (signal == SIGCHLD && reaped(clamd, status)) return 1;
    if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) {
      endClamd(clamd);
      return 0;
    }
    if (secondsSinceLastUse(settings.files) < settings.idleSeconds) continue;
    // Idle: end only when no scan holds the lock, and when none touched the
    // mark while we waited for it. A folder that is gone is idle for good.
    FolderLock lock(settings.files);
    if (lock.valid() && !lock.tryExclusive()) continue;
    if (secondsSinceLastUse(settings.files) < settings.idleSeconds) continue;
    endClamd(clamd);
    std::error_code ignored;
    std::filesystem::remove(settings.files.state(), ignored);
    std::filesystem::remove(settings.files.socket(), ignored);
    return 0;
  }
}

}  // namespace qel::scan
