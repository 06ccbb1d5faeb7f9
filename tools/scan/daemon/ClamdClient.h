// Talks to a ClamAV daemon over its Unix socket with clamd's own protocol.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "scan/engine/Engine.h"
#include "toolkit/host/UniqueFd.h"

namespace qel::scan {

class ClamdClient {
 public:
  explicit ClamdClient(std::filesystem::path socket) : socket_(std::move(socket)) {}

  const std::filesystem::path& socket() const { return socket_; }

  // True when a daemon listens there and answers PING.
  bool ping() const;
  // The daemon's VERSION line (engine and database versions).
  std::optional<std::string> version() const;
  // Opens the file here and hands the descriptor to the daemon (FILDES), so
  // a daemon running as another user scans it too and no path is parsed.
  Verdict scanFile(const std::filesystem::path& file) const;
  // Asks the daemon to end.
  bool shutdown() const;

 private:
  UniqueFd connect(int timeoutSeconds, std::string& why) const;
  std::optional<std::string> ask(std::string_view command, int timeoutSeconds) const;

  std::filesystem::path socket_;
};

}  // namespace qel::scan
