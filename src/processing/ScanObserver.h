// What the virus scan reports while it works: the full-screen program's
// scrolling scan log is one observer. The scan itself never draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel {

// An archive the scan has something to say about.
struct ScanFinding {
  enum class Kind { Infected, NotScanned };
  Kind kind = Kind::Infected;
  std::string name;    // without trailing blanks
  std::string reason;  // why it was not scanned
  // "INFECTED: NAME.ZIP" or "NOT SCANNED: NAME.ZIP - reason".
  std::string text() const {
    return kind == Kind::Infected ? "INFECTED: " + name : "NOT SCANNED: " + name + " - " + reason;
  }
};

class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void scanStarting(int /*count*/) {}
  // index counts from 1; name as the list holds it (12 characters).
  virtual void archiveStarting(int /*index*/, const std::string& /*name*/) {}
  // What SCAN (or the shell, for SCAN's line) writes, as it arrives.
  virtual void programOutput(std::string_view /*text*/) {}
  virtual void programEnded() {}
  // Asked before each archive and before each SCAN call: true ends the
  // scan there. What was unpacked is still removed, and an archive whose
  // walk was cut short counts as not scanned.
  virtual bool stopRequested() { return false; }
  // What stopped the scan, for QEL.LOG ("by SIGTERM").
  virtual std::string stopCause() const { return {}; }
  // Every archive has had its turn (or the scan was stopped); the findings
  // in archive order.
  virtual void scanEnded(const std::vector<ScanFinding>& /*findings*/) {}
};

}  // namespace qel
