// A second thread for work that one thread can do alone: when the host
// cannot start one (a process or memory limit), the caller does it all.
#pragma once

#include <optional>
#include <system_error>
#include <thread>

namespace qel::zip {

template <typename Work>
void startHelper(std::optional<std::jthread>& helper, Work& work) {
  try {
    helper.emplace(work);
  } catch (const std::system_error&) {
    helper.reset();
  }
}

}  // namespace qel::zip
