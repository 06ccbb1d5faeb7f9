// The engine without a daemon: clamscan loads the signatures on every call.
// Fine for the small test set; slow with real signatures (see README).
#pragma once

#include "scan/engine/Engine.h"
#include "scan/engine/SignatureSet.h"

namespace qel::scan {

class ClamscanEngine : public Engine {
 public:
  ClamscanEngine(std::filesystem::path clamscan, SignatureSet signatures)
      : clamscan_(std::move(clamscan)), signatures_(std::move(signatures)) {}

  std::vector<Verdict> scan(const std::vector<std::filesystem::path>& files) override;
  std::string signatures() const override { return describeSignatures(signatures_); }

 private:
  std::filesystem::path clamscan_;
  SignatureSet signatures_;
};

}  // namespace qel::scan
