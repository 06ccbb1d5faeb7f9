// What the virus scan reports while it works: the full-screen program's
// scrolling scan log is one observer. The scan itself never draws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// An archive the scan has something to say about.
struct ScanFinding {
  enum class Kind { Infected, NotScanned };
  // For an infected archive whose mark the scan was to take off.
  enum class Mark { NotAsked, Withdrawn, NotWithdrawn };
  Kind kind = Kind::Infected;
  std::string name;    // without trailing blanks
  std::string reason;  // why it was not scanned, or why its mark stayed
  Mark mark = Mark::NotAsked;
  // "INFECTED: NAME.ZIP", with " - mark withdrawn" or " - mark NOT
  // withdrawn: reason" when the mark was to go; "NOT SCANNED: NAME.ZIP - reason".
  std::string text() const {
    if (kind == Kind::NotScanned) return "NOT SCANNED: " + name + " - " + reason;
    switch (mark) {
      case Mark::NotAsked: break;
      case Mark::Withdrawn: return "INFECTED: " + name + " - mark withdrawn";
      case Mark::NotWithdrawn: return "INFECTED: " + name + " - mark NOT withdrawn: " + reason;
    }
    return "INFECTED: " + name;
  }
};

class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void scanStarting(std::size_t /*count*/) {}
  // index counts from 0 in the scan's names; name as the list holds it
  // (12 characters).
  virtual void archiveStarting(std::size_t /*index*/, const std::string& /*name*/) {}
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
