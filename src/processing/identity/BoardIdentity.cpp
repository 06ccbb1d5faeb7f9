// Checking the key and the board name before a run stamps.
#include "processing/identity/BoardIdentity.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "processing/steps/ProgramStep.h"
#include "toolkit/dos/DosFs.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyName = "QELMARK.KEY";
constexpr const char* kBoardFile = "QELBOARD.TXT";
constexpr std::string_view kFingerprint = "Fingerprint: ";

// An unset variable and an empty one both give an empty string, so keyFile treats them alike.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The key file as PKZIP finds it: QEL_SIGNING_KEY, else QELMARK.KEY in the
// program directory.
fs::path keyFile(const App& app) {
  // An empty QEL_SIGNING_KEY falls back to the program directory. hasBoardName differs: it checks
  // getenv for null, so a set but empty QEL_BOARD_NAME is used and never reaches QELBOARD.TXT.
  if (const std::string named = environment("QEL_SIGNING_KEY"); !named.empty()) return named;
  fs::path directory;
  // A nonzero result gives an empty path, and prepareIdentity then makes no key.
  if (app.fs.drives().resolveExisting(app.programDirectory(), directory) != 0) return {};
  return directory / kKeyName;
}

// Whether a name would go into the marks: QEL_BOARD_NAME, else the first
// line of QELBOARD.TXT, either with something more than blanks and controls.
bool hasBoardName(const App& app) {
  std::string name;
  if (const char* named = std::getenv("QEL_BOARD_NAME"); named != nullptr) {
    name = named;
  } else {
    fs::path file;
    // A missing QELBOARD.TXT means no board name.
    if (app.fs.drives().resolveExisting(app.programDirectory() + kBoardFile, file) != 0) return false;
    std::ifstream in(file, std::ios::binary);
    // Only the first line is read. An empty file leaves name empty, so the loop below finds
    // nothing.
    std::getline(in, name);
  }
  // getline removes '\n' but keeps the '\r' of a CRLF line, so the scan stops at either. The
  // unsigned cast lets bytes above 127 count as name characters: "  \tQEL" is true, "   \r" is
  // false.
  for (const char ch : name) {
    if (ch == '\r' || ch == '\n') break;
    if (static_cast<unsigned char>(ch) > ' ') return true;
  }
  return false;
}

// PKZIP -!f makes the key and shows its fingerprint.
IdentityNotice makeKey(App& app, RunLog& log, const fs::path& key) {
  IdentityNotice notice{IdentityNotice::Kind::NewKey, key.string(), {}, {}};
  const StepResult made = runProgramStep(app.shell, log, "PKZIP -!f");
  // The fingerprint is the text after "Fingerprint: " up to the end of that line, or up to the end
  // of the output when no line break follows.
  const std::size_t at = made.output.find(kFingerprint);
  if (made.succeeded() && at != std::string::npos) {
    const std::size_t from = at + kFingerprint.size();
    notice.fingerprint = made.output.substr(from, made.output.find_first_of("\r\n", from) - from);
  } else {
    // The caution screen and text() show this reason instead of a fingerprint.
    notice.problem = made.reason();
  }
  return notice;
}

}  // namespace

std::string IdentityNotice::text() const {
  switch (kind) {
    case Kind::NewKey:
      if (!problem.empty()) return "the board's signing key " + path + " cannot be made: " + problem;
      return "a new signing key was made for this board: " + path + ", fingerprint " + fingerprint +
             "; back it up (cp -p) and keep the copy private: a lost key means a new fingerprint";
    case Kind::NoBoardName:
      return "no board name is set, so marks name no board: set QEL_BOARD_NAME, or write the name on the first "
             "line of " + path;
    case Kind::NoLog:
      break;
  }
  // NoLog leaves the switch and ends here.
  return "QEL.LOG cannot be written: " + path + " - this run is not logged";
}

std::vector<IdentityNotice> prepareIdentity(App& app, RunLog& log) {
  std::vector<IdentityNotice> notices;
  std::error_code error;
  // symlink_status counts a symlink as present even when its target is missing, so such a key path
  // gets no new key. The error_code overload reports errors instead of throwing.
  if (const fs::path key = keyFile(app); !key.empty() && !fs::exists(fs::symlink_status(key, error))) {
    notices.push_back(makeKey(app, log, key));
  }
  if (!hasBoardName(app)) {
    notices.push_back({IdentityNotice::Kind::NoBoardName, app.programDirectory() + kBoardFile, {}, {}});
  }
  // Each notice is also written to QEL.LOG before the list goes back to the caller.
  for (const IdentityNotice& notice : notices) log.line(notice.text());
  return notices;
}

IdentityNotice logNotice(const App& app) {
  return {IdentityNotice::Kind::NoLog, app.programDirectory() + "QEL.LOG", {}, {}};
}

}  // namespace qel
