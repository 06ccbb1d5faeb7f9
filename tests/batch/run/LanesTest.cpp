// Work on lanes: every index exactly once, on several threads at once, the
// first failure thrown to the caller after the other lanes have ended, and
// a stop leaving the rest untaken.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "batch/run/Lanes.h"

namespace qel {
namespace {

TEST(Lanes, EveryIndexOnceAndTheLanesSideBySide) {
  std::mutex lock;
  std::condition_variable met;
  std::vector<int> done(50, 0);
  std::set<std::thread::id> threads;
  int waiting = 0;
  bool together = false;
  runOnLanes(done.size(), 2, [&](std::size_t index, std::size_t lane) {
    std::unique_lock guard(lock);
    ++done[index];
    threads.insert(std::this_thread::get_id());
    EXPECT_LT(lane, 2u);
    if (index < 2) {  // the first two wait for each other: two lanes at once
      ++waiting;
      met.notify_all();
      together |= met.wait_for(guard, std::chrono::seconds(20), [&] { return waiting == 2; });
    }
  });
  EXPECT_EQ(done, std::vector<int>(50, 1));
  EXPECT_TRUE(together);
  EXPECT_EQ(threads.size(), 2u);
}

TEST(Lanes, AFailureIsThrownAfterTheOtherLanesEndedAndAStopTakesNoMore) {
  std::atomic<int> calls{0};
  EXPECT_THROW(runOnLanes(100, 3,
                          [&](std::size_t index, std::size_t) {
                            ++calls;
                            if (index == 3) throw std::runtime_error("lane failed");
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                          }),
               std::runtime_error);
  EXPECT_LT(calls.load(), 100);  // no lane takes work once one has failed

  calls = 0;
  runOnLanes(
      100, 2, [&](std::size_t, std::size_t) { ++calls; }, [&] { return calls.load() >= 5; });
  EXPECT_LE(calls.load(), 6);  // each lane may have taken one as the stop came
  int none = 0;
  runOnLanes(0, 4, [&](std::size_t, std::size_t) { ++none; });
  EXPECT_EQ(none, 0);
}

}  // namespace
}  // namespace qel
