// Finding ClamAV databases: the operator's choice, the system's, or the test set.
#include "SignatureSet.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "toolkit/host/OwnExecutable.h"

namespace qel::scan {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSystemDatabases = "/var/lib/clamav";

// Extensions of the ClamAV database files that carry signatures (packed
// .cvd/.cld/.cud and the plain formats); settings files such as .ftm or .cfg
// alone do not make a usable set.
constexpr std::array<std::string_view, 23> kDatabaseExtensions{
    ".cvd", ".cld", ".cud", ".ndb", ".ndu", ".hdb", ".hdu", ".hsb", ".hsu", ".mdb", ".mdu", ".msb",
    ".msu", ".ldb", ".ldu", ".cdb", ".cbc", ".idb", ".pdb", ".gdb", ".wdb", ".yar", ".yara"};

bool isDatabase(const fs::path& name) {
  const std::string extension = name.extension().string();
  return std::find(kDatabaseExtensions.begin(), kDatabaseExtensions.end(), extension) != kDatabaseExtensions.end();
}

std::vector<std::string> databasesIn(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (isDatabase(it->path().filename()) && it->is_regular_file(error)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Beside SCAN in a build tree; under share/qel once installed.
fs::path shippedTestSet() { return host::besideOwnProgram({"signatures", QEL_SIGNATURES_FROM_TOOLS}); }

bool sameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

}  // namespace

bool holdsDatabases(const fs::path& directory) { return !databasesIn(directory).empty(); }

bool chooseSignatures(SignatureSet& set, std::string& why) {
  const fs::path testSet = shippedTestSet();
  if (const char* chosen = std::getenv("QEL_SCAN_DATABASE"); chosen != nullptr && *chosen != '\0') {
    std::error_code error;
    set.directory = fs::absolute(chosen, error);
  } else if (holdsDatabases(fs::path(kSystemDatabases))) {
    set.directory = fs::path(kSystemDatabases);
  } else {
    set.directory = testSet;
  }
  set.databases = databasesIn(set.directory);
  set.testOnly = !testSet.empty() && sameFolder(set.directory, testSet);
  if (set.databases.empty()) {
    why = "no ClamAV signatures in " + set.directory.string() + " (see README: installing signatures)";
    return false;
  }
  // The folder goes into the engine's configuration file, one line per setting.
  const std::string text = set.directory.string();
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
    why = "the signature folder's name holds control characters";
    return false;
  }
  return true;
}

std::string describeSignatures(const SignatureSet& set) {
  if (set.testOnly) {
    return "ONLY QEL's EICAR test set - this is NO protection against viruses.";
  }
  std::string names;
  constexpr std::size_t kShown = 4;
  for (std::size_t i = 0; i < set.databases.size() && i < kShown; ++i) names += (i ? ", " : "") + set.databases[i];
  if (set.databases.size() > kShown) names += ", ...";
  return "ClamAV databases in " + set.directory.string() + " (" + names + ")";
}

}  // namespace qel::scan
