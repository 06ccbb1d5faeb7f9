// Asking SCAN about its signatures.
#include "batch/host/SignatureCheck.h"

namespace qel {

namespace {

constexpr int kTestSetOnly = 3;
// What SCAN's summary says of the test set.
constexpr std::string_view kTestSetWords = "ONLY QEL's EICAR test set";

}  // namespace

bool onlyTestSignatures(Shell& shell) {
  std::string said;
  const int status = shell.run("SCAN /SIGNATURES", [&said](std::string_view text) { said.append(text); });
  return status == kTestSetOnly && said.find(kTestSetWords) != std::string::npos;
}

std::string testSignaturesAdvice() {
  return "only QEL's EICAR test signatures are installed, so no archive counts as scanned and none is stamped: "
         "install ClamAV's signatures (run freshclam, or copy main.cvd, daily.cvd and bytecode.cvd into "
         "/var/lib/clamav), or give --allow-test-signatures for a demo";
}

}  // namespace qel
