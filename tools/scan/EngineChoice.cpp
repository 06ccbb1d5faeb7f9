// Engine selection.
#include "EngineChoice.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ClamscanEngine.h"
#include "DaemonEngine.h"
#include "HostPrograms.h"
#include "OwnDaemon.h"
#include "SignatureSet.h"
#include "toolkit/dos/DosText.h"

namespace qel::scan {
namespace {

constexpr const char* kSystemClamdConfig = "/etc/clamav/clamd.conf";

// An unset variable and an empty one both give "", and every caller treats both as not set.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::unique_ptr<Engine> externalDaemon(const ClamdClient& client) {
  const std::string version = client.version().value_or("version unknown");
  return std::make_unique<DaemonEngine>(
      client, "those loaded by the ClamAV daemon at " + client.socket().string() + " (" + version + ")");
}

// The first line a ClamAV program prints for --version ("ClamAV 1.0.7/27000/...").
std::string programVersion(const std::filesystem::path& program) {
  const Captured version = runCaptured(program, {"--version"});
  // With no newline, substr keeps the whole output; a nonzero status or an empty first line gives
  // "version unknown".
  const std::string line = version.output.substr(0, version.output.find('\n'));
  return version.status == 0 && !line.empty() ? line : "version unknown";
}

}  // namespace

// An unreadable file yields nothing, and the first matching line wins. The key is matched in any
// case, and the value is the rest of the line after the blanks that follow it: "LocalSocket
// /run/c.ctl" gives "/run/c.ctl". A line "#LocalSocket x" has the key "#LocalSocket" and is passed
// over.
std::optional<std::string> localSocketOf(const std::string& clamdConfig) {
  std::ifstream in(clamdConfig);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    std::string value;
    if (words >> key && dos::upper(key) == "LOCALSOCKET" && std::getline(words >> std::ws, value) && !value.empty()) {
      return value;
    }
  }
  return std::nullopt;
}

std::unique_ptr<Engine> openEngine(std::ostream& progress, std::string& why) {
  if (const std::string socket = environment("QEL_SCAN_CLAMD_SOCKET"); !socket.empty()) {
    const ClamdClient client(socket);
    // A socket named here is never replaced by another engine: if it does not answer, the result
    // is null with the reason.
    if (!client.ping()) {
      why = "the ClamAV daemon at " + socket + " (QEL_SCAN_CLAMD_SOCKET) does not answer";
      return nullptr;
    }
    return externalDaemon(client);
  }
  if (environment("QEL_SCAN_DATABASE").empty()) {
    // A system daemon that does not answer is passed over silently, and the choice goes on to
    // SCAN's own signatures.
    if (const auto socket = localSocketOf(kSystemClamdConfig)) {
      if (const ClamdClient client(*socket); client.ping()) return externalDaemon(client);
    }
  }

  SignatureSet signatures;
  if (!chooseSignatures(signatures, why)) return nullptr;
  const std::string choice = environment("QEL_SCAN_ENGINE");
  // The variable is checked only after the signatures are chosen, so missing signatures are
  // reported before a wrong QEL_SCAN_ENGINE.
  if (!choice.empty() && choice != "daemon" && choice != "clamscan") {
    why = "QEL_SCAN_ENGINE must be daemon or clamscan, not " + choice;
    return nullptr;
  }
  // An empty path stands for "use clamscan": it comes from QEL_SCAN_ENGINE=clamscan or from clamd
  // not being found.
  const std::filesystem::path clamd = choice == "clamscan" ? std::filesystem::path{} : findProgram("clamd");
  if (clamd.empty()) {
    const std::filesystem::path clamscan = findProgram("clamscan");
    if (clamscan.empty()) {
      why = "ClamAV is not installed (neither clamd nor clamscan found)";
      return nullptr;
    }
    return std::make_unique<ClamscanEngine>(clamscan, signatures);
  }
  auto own = std::make_unique<OwnDaemon>(DaemonFiles{runtimeFolder()}, signatures, clamd);
  // The client is made from the socket only after open succeeds, and the daemon object is moved
  // into the engine it serves.
  if (!own->open(progress, why)) return nullptr;
  const ClamdClient client(own->socket());
  return std::make_unique<DaemonEngine>(client, describeSignatures(signatures), std::move(own));
}

// Follows the same order as openEngine. A named socket that does not answer is reported here
// rather than failing, and a signature failure only changes the Signatures line.
std::string describeEngine() {
  if (const std::string socket = environment("QEL_SCAN_CLAMD_SOCKET"); !socket.empty()) {
    const ClamdClient client(socket);
    return "the ClamAV daemon at " + socket + " (QEL_SCAN_CLAMD_SOCKET): " +
           (client.ping() ? client.version().value_or("version unknown") : std::string("does NOT answer"));
  }
  if (environment("QEL_SCAN_DATABASE").empty()) {
    if (const auto socket = localSocketOf(kSystemClamdConfig)) {
      if (const ClamdClient client(*socket); client.ping())
        return "the system's ClamAV daemon at " + *socket + ": " + client.version().value_or("version unknown");
    }
  }
  SignatureSet signatures;
  std::string why;
  const std::string onSignatures =
      chooseSignatures(signatures, why) ? "\nSignatures: " + describeSignatures(signatures) : "\nSignatures: none, " + why;
  const bool clamscanChosen = environment("QEL_SCAN_ENGINE") == "clamscan";
  if (const std::filesystem::path clamd = clamscanChosen ? std::filesystem::path{} : findProgram("clamd"); !clamd.empty())
    return "SCAN's own daemon, " + clamd.string() + ": " + programVersion(clamd) + onSignatures;
  if (const std::filesystem::path clamscan = findProgram("clamscan"); !clamscan.empty())
    return clamscan.string() + ": " + programVersion(clamscan) + onSignatures;
  // The signature line is left out here, since there is no program to use it.
  return "none: ClamAV is not installed (neither clamd nor clamscan found)";
}

// The same order as openEngine: a daemon counts as real signatures.
bool chosenSignatures(std::string& description, bool& testOnly, std::string& why) {
  // Cleared first, so both daemon branches report real signatures.
  testOnly = false;
  if (const std::string socket = environment("QEL_SCAN_CLAMD_SOCKET"); !socket.empty()) {
    // Unlike openEngine, this socket is not pinged, so true comes back whether or not the daemon
    // answers.
    description = "those loaded by the ClamAV daemon at " + socket;
    return true;
  }
  if (environment("QEL_SCAN_DATABASE").empty()) {
    if (const auto socket = localSocketOf(kSystemClamdConfig)) {
      if (const ClamdClient client(*socket); client.ping()) {
        description = "those loaded by the ClamAV daemon at " + client.socket().string();
        return true;
      }
    }
  }
  SignatureSet signatures;
  if (!chooseSignatures(signatures, why)) return false;
  description = describeSignatures(signatures);
  testOnly = signatures.testOnly;
  return true;
}

}  // namespace qel::scan
