// The virus scan on screen: a scrolling log under the title bar, a framed
// heading per archive with SCAN's own output below it, the closing banner,
// the findings when there are any, and the key prompt.
#pragma once

#include "processing/engine/ScanObserver.h"
#include "state/App.h"
#include "toolkit/shell/ProgramOutput.h"

namespace qel {

class ScanLog : public ScanObserver {
 public:
  explicit ScanLog(App& app) : app_(app), output_(app.console) {}

  void scanStarting(std::size_t count) override;
  void archiveStarting(std::size_t index, const std::string& name) override;
  void programOutput(std::string_view text) override;
  void programEnded() override;
  void scanEnded(const std::vector<ScanFinding>& findings) override;

 private:
  App& app_;
  ProgramOutput output_;
};

}  // namespace qel
