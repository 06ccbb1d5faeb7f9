// Running clamscan over a folder's files and reading one result per file.
#include "scan/engine/ClamscanEngine.h"

#include <algorithm>
#include <optional>

#include "scan/engine/HostPrograms.h"

namespace qel::scan {
namespace fs = std::filesystem;

namespace {

// Keeps each command line well under the host's argument limit.
constexpr std::size_t kFilesPerRun = 256;

// clamscan prints "<path>: <result>" per file, in the order given. A name
// may hold ": " or even a line break, so each result is found by the full
// path at a line start, searching on from the previous result.
std::vector<std::optional<Verdict>> readResults(const std::string& output, const std::vector<fs::path>& files) {
  std::vector<std::optional<Verdict>> verdicts;
  std::size_t from = 0;
  for (const auto& file : files) {
    const std::string key = file.string() + ": ";
    std::size_t at = from;
    for (;; ++at) {
      at = output.find(key, at);
      if (at == std::string::npos || at == 0 || output[at - 1] == '\n') break;
    }
    if (at == std::string::npos) {
      verdicts.emplace_back();
      continue;
    }
    const std::size_t start = at + key.size();
    const std::size_t end = std::min(output.find('\n', start), output.size());
    verdicts.push_back(verdictFromReply(std::string_view(output).substr(start, end - start)));
    from = end;
  }
  return verdicts;
}

// Why a run gave no result for a file: clamscan's last line says it best.
std::string failureReason(const Captured& run) {
  if (run.status < 0) return "clamscan could not run";
  std::string_view text(run.output);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::size_t lineStart = text.rfind('\n');
  const std::string_view last = lineStart == std::string_view::npos ? text : text.substr(lineStart + 1);
  return last.empty() ? "clamscan gave no result" : "clamscan: " + std::string(last);
}

}  // namespace

std::vector<Verdict> ClamscanEngine::scan(const std::vector<fs::path>& files) {
  std::vector<Verdict> verdicts;
  for (std::size_t first = 0; first < files.size(); first += kFilesPerRun) {
    const auto begin = files.begin() + static_cast<std::ptrdiff_t>(first);
    const std::vector<fs::path> batch(begin, begin + static_cast<std::ptrdiff_t>(std::min(kFilesPerRun, files.size() - first)));
    std::vector<std::string> arguments{"--no-summary", "--stdout", "--alert-exceeds-max=yes",
                                       "--database=" + signatures_.directory.string()};
    for (const auto& file : batch) arguments.push_back(file.string());
    const Captured run = runCaptured(clamscan_, arguments);
    for (const auto& result : readResults(run.output, batch)) {
      verdicts.push_back(result ? *result : Verdict{Verdict::Outcome::Failed, failureReason(run)});
    }
  }
  return verdicts;
}

}  // namespace qel::scan
