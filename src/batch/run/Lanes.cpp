// Lanes on std::thread, indexes handed out by one atomic counter.
#include "batch/run/Lanes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace qel {

// Each index goes to exactly one lane; a lane stops when it draws an index past count, or when
// stopTaking says so before it draws.
void runOnLanes(std::size_t count, std::size_t laneCount, const std::function<void(std::size_t, std::size_t)>& work,
                const std::function<bool()>& stopTaking) {
  // fetch_add hands each lane a distinct index even when lanes race, so no index is worked twice.
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto lane = [&](std::size_t laneIndex) {
    for (;;) {
      {
        const std::scoped_lock lock(failureLock);
        // After any call has thrown, no lane takes another index; calls already running still
        // finish.
        if (failure) return;
      }
      if (stopTaking && stopTaking()) return;
      const std::size_t index = next.fetch_add(1);
      if (index >= count) return;
      try {
        work(index, laneIndex);
      } catch (...) {
        const std::scoped_lock lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // The lane count lies between one and count: count 3 with laneCount 8 gives 3 lanes, and count 0
  // gives one lane, which returns at once.
  const std::size_t lanes = std::clamp<std::size_t>(std::min(laneCount, count), 1, count == 0 ? 1 : count);
  std::vector<std::jthread> others;
  for (std::size_t laneIndex = 1; laneIndex < lanes; ++laneIndex) {
    try {
      others.emplace_back(lane, laneIndex);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the lanes there are do the work
    }
  }
  // The calling thread works as lane 0, so a single lane starts no thread.
  lane(0);
  others.clear();  // joins
  // Every lane has ended here, so failure is read without the lock.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qel
