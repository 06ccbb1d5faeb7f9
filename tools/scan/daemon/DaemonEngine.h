// The engine behind a running ClamAV daemon: one FILDES request per file,
// several files in flight at once, so that every core the daemon has works.
#pragma once

#include <memory>

#include "scan/daemon/ClamdClient.h"
#include "scan/engine/Engine.h"
#include "scan/daemon/OwnDaemon.h"

namespace qel::scan {

class DaemonEngine : public Engine {
 public:
  // own, when given, is SCAN's own daemon, kept open while this engine lives.
  DaemonEngine(ClamdClient client, std::string signatures, std::unique_ptr<OwnDaemon> own = nullptr)
      : client_(std::move(client)), signatures_(std::move(signatures)), own_(std::move(own)) {}

  // The verdicts come back in the files' order, whatever order the daemon
  // answers in; a file whose answer never came is Failed, never clean.
  std::vector<Verdict> scan(const std::vector<std::filesystem::path>& files) override;
  std::string signatures() const override { return signatures_; }

 private:
  ClamdClient client_;
  std::string signatures_;
  std::unique_ptr<OwnDaemon> own_;
};

}  // namespace qel::scan
