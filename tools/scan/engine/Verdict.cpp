// Reading ClamAV's result texts, which clamd and clamscan share.
#include <string_view>

#include "scan/engine/Engine.h"

namespace qel::scan {

Verdict verdictFromReply(std::string_view result) {
  constexpr std::string_view kFound = " FOUND";
  constexpr std::string_view kError = " ERROR";
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '\0')) {
    result.remove_suffix(1);
  }
  if (result == "OK" || result == "Empty file") return {Verdict::Outcome::Clean, {}};
  if (result.ends_with(kFound)) {
    const std::string_view name = result.substr(0, result.size() - kFound.size());
    // ClamAV reports a file beyond its size or depth limits this way (we ask it
    // to): the file was not scanned, which must never pass as clean.
    if (name.starts_with("Heuristics.Limits.Exceeded")) {
      return {Verdict::Outcome::Failed, "not scanned, beyond ClamAV's limits (" + std::string(name) + ")"};
    }
    return {Verdict::Outcome::Found, std::string(name)};
  }
  if (result.ends_with(kError)) result.remove_suffix(kError.size());
  return {Verdict::Outcome::Failed, result.empty() ? std::string("no answer from the engine") : std::string(result)};
}

}  // namespace qel::scan
