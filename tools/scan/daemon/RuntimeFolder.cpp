// The runtime folder, its state file, its idle mark and its lock.
#include "scan/daemon/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace qel::scan {
namespace fs = std::filesystem;

fs::path runtimeFolder() {
  if (const char* chosen = std::getenv("QEL_SCAN_RUNTIME_DIR"); chosen != nullptr && *chosen != '\0') {
    std::error_code error;
    // A relative value is resolved against the current directory. On error this overload returns
    // an empty path.
    return fs::absolute(chosen, error);
  }
  // Used only when the value is absolute, that is, when it starts with '/'.
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg == '/') return fs::path(xdg) / "qel-scan";
  // Named by effective uid, so uid 1000 gives /tmp/qel-scan-1000.
  return fs::path("/tmp") / ("qel-scan-" + std::to_string(::geteuid()));
}

bool makePrivateFolder(const fs::path& folder, std::string& why) {
  // EEXIST is accepted; the existing entry then faces the same owner and mode test as a new one.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot create " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  return isPrivateFolder(folder, why);
}

bool isPrivateFolder(const fs::path& folder, std::string& why) {
  struct stat info{};
  // lstat judges a symlink itself, not its target. Any bit in 077 fails: 0750 fails, while 0700
  // passes.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    why = folder.string() + " is not a private folder of this user (mode 0700 expected)";
    return false;
  }
  return true;
}

std::optional<DaemonState> readState(const DaemonFiles& files) {
  std::ifstream in(files.state());
  DaemonState state;
  std::string key;
  std::string database;
  if (!(in >> key >> state.supervisor) || key != "supervisor") return std::nullopt;
  // Expects "supervisor <pid>" then "database <path>", as writeState writes them. The path is read
  // to the end of its line after skipping whitespace, so it may contain spaces.
  if (!(in >> key) || key != "database" || !std::getline(in >> std::ws, database)) return std::nullopt;
  state.database = database;
  return state;
}

bool writeState(const DaemonFiles& files, const DaemonState& state) {
  // The state is written to a .new file and renamed over the old one, so readers see either the
  // old or the new content, never a partial file.
  const fs::path temporary = files.state().string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "supervisor " << state.supervisor << "\ndatabase " << state.database.string() << "\n";
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temporary, files.state(), error);
  return !error;
}

void touchLastUse(const DaemonFiles& files) {
  // Creates an empty mark if missing; O_NOFOLLOW refuses a symlink there. futimens with null sets
  // both times to now.
  UniqueFd fd(::open(files.lastUse().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd) ::futimens(fd.get(), nullptr);
}

double secondsSinceLastUse(const DaemonFiles& files) {
  struct stat info{};
  // A missing mark gives infinity, which exceeds any idle limit.
  if (::stat(files.lastUse().c_str(), &info) != 0) return std::numeric_limits<double>::infinity();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The nanosecond part may be negative; the sum stays right. Now 12.1 s and mark 10.9 s give 2 +
  // (-0.8) = 1.2.
  return static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
         static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
}

FolderLock::FolderLock(const DaemonFiles& files)
    : fd_(::open(files.lock().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {}

namespace {
bool lockWith(int fd, int operation) {
  int result;
  // Retries when a signal interrupts a blocking flock.
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result == 0;
}
}  // namespace

bool FolderLock::exclusive() { return valid() && lockWith(fd_.get(), LOCK_EX); }
// Returns false at once, instead of waiting, while another process holds the lock.
bool FolderLock::tryExclusive() { return valid() && lockWith(fd_.get(), LOCK_EX | LOCK_NB); }
bool FolderLock::shared() { return valid() && lockWith(fd_.get(), LOCK_SH); }

}  // namespace qel::scan
