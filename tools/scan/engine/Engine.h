// What SCAN asks of a scanning engine: a verdict for each file of a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qel::scan {

struct Verdict {
  enum class Outcome { Clean, Found, Failed };
  Outcome outcome = Outcome::Failed;
  std::string detail;  // the signature's name when found, the reason when failed
};

class Engine {
 public:
  virtual ~Engine() = default;
  // One verdict per file, in the same order.
  virtual std::vector<Verdict> scan(const std::vector<std::filesystem::path>& files) = 0;
  // The summary's text for the signatures this engine used.
  virtual std::string signatures() const = 0;
};

// Reads one verdict from a ClamAV result text such as "OK",
// "Eicar-Signature FOUND" or "lstat() failed: ... ERROR".
Verdict verdictFromReply(std::string_view result);

}  // namespace qel::scan
