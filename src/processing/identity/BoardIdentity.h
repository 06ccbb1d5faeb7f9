// The board's identity is never silent. Every stamp is made with the board's
// signing key and names its board; when a run is about to make the key (the
// first stamp ever), or no board name is set, or QEL.LOG cannot be written,
// the run says so: the full-screen program on a caution screen, qel --batch
// on standard error and in its JSON. Where the key is missing, the run makes
// it itself just before its first stamp (PKZIP -!f), so that it can show
// its fingerprint.
#pragma once

#include <string>
#include <vector>

#include "processing/steps/RunLog.h"
#include "state/App.h"

namespace qel {

struct IdentityNotice {
  enum class Kind { NewKey, NoBoardName, NoLog };
  Kind kind = Kind::NewKey;
  std::string path;         // the key file (host path), QELBOARD.TXT or QEL.LOG (DOS paths)
  std::string fingerprint;  // of the new key
  std::string problem;      // why the key could not be made

  // One line, for standard error, the JSON and QEL.LOG.
  std::string text() const;
};

// Before the run's first stamp: makes the key when there is none (logged as
// any command) and says what the identity lacks. Nothing when all is set.
std::vector<IdentityNotice> prepareIdentity(App& app, RunLog& log);

// The notice for a QEL.LOG that cannot be written.
IdentityNotice logNotice(const App& app);

}  // namespace qel
