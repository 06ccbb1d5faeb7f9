// Which ClamAV signature databases a scan uses, and how the summary names them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qel::scan {

struct SignatureSet {
  std::filesystem::path directory;
  bool testOnly = false;               // QEL's own EICAR test set
  std::vector<std::string> databases;  // file names, sorted
};

// The databases in QEL_SCAN_DATABASE when set; otherwise the system's
// (/var/lib/clamav) when it holds any; otherwise the test set shipped with
// SCAN: the signatures folder beside it in a build tree, share/qel/signatures
// once installed. False with the reason when none is usable.
bool chooseSignatures(SignatureSet& set, std::string& why);

// The summary line's text: which databases, and plainly when only the test
// set was used.
std::string describeSignatures(const SignatureSet& set);

// True when the folder holds at least one ClamAV signature database.
bool holdsDatabases(const std::filesystem::path& directory);

}  // namespace qel::scan
