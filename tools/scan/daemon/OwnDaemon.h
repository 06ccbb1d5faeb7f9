// SCAN's own ClamAV daemon: started on first use with our configuration and
// a socket in the private runtime folder, reused by later calls, ended by
// its supervisor after a spell of idleness or by SCAN /STOP-DAEMON.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "scan/daemon/RuntimeFolder.h"
#include "scan/engine/SignatureSet.h"

namespace qel::scan {

class OwnDaemon {
 public:
  OwnDaemon(DaemonFiles files, SignatureSet signatures, std::filesystem::path clamd);
  OwnDaemon(const OwnDaemon&) = delete;
  OwnDaemon& operator=(const OwnDaemon&) = delete;
  // Marks the daemon as used, so that its idle time starts now.
  ~OwnDaemon();

  // Reuses the folder's daemon when it runs on our signatures, else starts
  // one (saying so on progress, as loading real signatures takes a while).
  // On success a shared lock keeps the daemon from being ended while this
  // object lives.
  bool open(std::ostream& progress, std::string& why);

  std::filesystem::path socket() const { return files_.socket(); }

 private:
  bool runningOnOurSignatures() const;
  bool start(std::ostream& progress, std::string& why);

  DaemonFiles files_;
  SignatureSet signatures_;
  std::filesystem::path clamd_;
  FolderLock lock_;
  bool opened_ = false;
};

// Ends the folder's daemon, waiting for scans that use it. wasRunning tells
// whether there was one.
bool stopOwnDaemon(const DaemonFiles& files, bool& wasRunning, std::string& why);

}  // namespace qel::scan
