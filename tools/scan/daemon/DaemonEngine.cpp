// Scanning a folder's files on the daemon, several at a time. clamd scans
// each request on a thread of its own, but one file on one core: with one
// request at a time, every core but one idles, and each core also idles
// while a request's answer travels back and the next one is sent.
#include "scan/daemon/DaemonEngine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace qel::scan {
namespace {

// Requests in flight: one per online core and one more, so that a core
// finds the next file waiting when it is done with one. Bounded, so that a
// large machine does not fill a shared daemon's queue with one folder.
std::size_t requestsInFlight() {
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<std::size_t>(std::clamp(cores + 1, 2L, 8L));
}

}  // namespace

std::vector<Verdict> DaemonEngine::scan(const std::vector<std::filesystem::path>& files) {
  // Each verdict is written by the one thread that took its file; one that
  // is never written stays Failed.
  std::vector<Verdict> verdicts(files.size(), Verdict{Verdict::Outcome::Failed, "no answer from the ClamAV daemon"});
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) verdicts[i] = client_.scanFile(files[i]);
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t wanted = std::min(files.size(), requestsInFlight());
    for (std::size_t started = 1; started < wanted; ++started) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: fewer requests in flight, same verdicts
      }
    }
    work();
  }
  return verdicts;
}

}  // namespace qel::scan
