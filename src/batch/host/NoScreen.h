// The device of the unattended run: no screen, no keyboard, no speaker. The
// engine and the shell draw into cell memory as ever; nothing of it goes
// anywhere, no key is ever waiting, and the terminal (if there is one) is
// never touched.
#pragma once

#include "toolkit/screen/Device.h"

namespace qel {

class NoScreen : public Device {
 public:
  void present(const Cells&, const CursorState&) override {}
  std::optional<std::string> pollKey() override { return std::nullopt; }
  void waitForInput(double) override {}
  void sleep(double) override {}
  double secondsSinceMidnight() override;
  double elapsedSeconds() override;
  void tone(int, double) override {}
  void beep() override {}
  // Nothing is handed over: the run starts no interactive program.
  int handOver(const std::function<int()>& run) override { return run(); }
};

}  // namespace qel
