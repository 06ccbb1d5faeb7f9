// Clocks of the screenless device.
#include "batch/host/NoScreen.h"

#include <chrono>
#include <ctime>

namespace qel {

// Gives whole seconds since local midnight, with any fraction of the current second dropped.
double NoScreen::secondsSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

// The steady clock never goes back, but its epoch is unspecified, so only differences between two
// readings mean anything.
double NoScreen::elapsedSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace qel
