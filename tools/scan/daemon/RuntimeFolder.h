// The private folder where SCAN keeps its own ClamAV daemon: configuration,
// socket, log, lock and state, all readable by the current user only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "toolkit/host/UniqueFd.h"

namespace qel::scan {

struct DaemonFiles {
  std::filesystem::path folder;

  std::filesystem::path config() const { return folder / "clamd.conf"; }
  std::filesystem::path socket() const { return folder / "clamd.sock"; }
  std::filesystem::path log() const { return folder / "clamd.log"; }
  std::filesystem::path output() const { return folder / "clamd.out"; }
  std::filesystem::path lock() const { return folder / "lock"; }
  std::filesystem::path state() const { return folder / "state"; }
  std::filesystem::path lastUse() const { return folder / "last-use"; }
};

// QEL_SCAN_RUNTIME_DIR, else $XDG_RUNTIME_DIR/qel-scan, else /tmp/qel-scan-UID.
std::filesystem::path runtimeFolder();

// Creates the folder with mode 0700, or accepts an existing one only when it
// is a real directory (not a link) owned by this user and closed to others.
bool makePrivateFolder(const std::filesystem::path& folder, std::string& why);
// The same test for a folder that exists already.
bool isPrivateFolder(const std::filesystem::path& folder, std::string& why);

// Who runs the folder's daemon, and on which signatures.
struct DaemonState {
  pid_t supervisor = -1;
  std::filesystem::path database;
};
std::optional<DaemonState> readState(const DaemonFiles& files);
bool writeState(const DaemonFiles& files, const DaemonState& state);

// Marks the daemon as used now; its idle time counts from here.
void touchLastUse(const DaemonFiles& files);
// Seconds since the last use; very large when the mark is gone.
double secondsSinceLastUse(const DaemonFiles& files);

// A flock(2) on the folder's lock file: shared while a scan uses the daemon,
// exclusive to start or stop it.
class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(const DaemonFiles& files);
  bool valid() const { return fd_.valid(); }
  bool exclusive();
  bool tryExclusive();
  bool shared();

 private:
  UniqueFd fd_;
};

}  // namespace qel::scan
