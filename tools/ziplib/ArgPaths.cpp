// Path arguments resolved through the drive map.
#include "ziplib/ArgPaths.h"

#include "toolkit/dos/DosText.h"
#include "ziplib/ToolError.h"

namespace qel::zip {

// Turns a nonzero code from the drive map's resolvers into the words put after the argument in a
// ToolError; a code not listed is shown as "DOS error " followed by its decimal value.
std::string dosErrorText(int code) {
  switch (code) {
    case dos::kFileNotFound: return "file not found";
    case dos::kPathNotFound: return "path not found";
    case dos::kAccessDenied: return "access denied";
    case dos::kInvalidDrive: return "invalid drive";
    case dos::kDriveNotReady: return "drive not ready";
    default: return "DOS error " + std::to_string(code);
  }
}

// Any nonzero code from resolveExisting is a failure, reported as "argument: text"; host is
// returned only when the code is 0.
std::filesystem::path ArgPaths::existing(std::string_view argument) const {
  std::filesystem::path host;
  if (const int code = drives_.resolveExisting(argument, host); code != 0)
    throw ToolError(std::string(argument) + ": " + dosErrorText(code));
  return host;
}

// The same as existing, but through resolveNew, which accepts a path that is not there yet.
std::filesystem::path ArgPaths::fresh(std::string_view argument) const {
  std::filesystem::path host;
  if (const int code = drives_.resolveNew(argument, host); code != 0)
    throw ToolError(std::string(argument) + ": " + dosErrorText(code));
  return host;
}

// An empty name from dosNameOf falls back to the host base name put through dos::upper.
std::string ArgPaths::memberNameOf(const std::filesystem::path& host) const {
  const std::string name = drives_.dosNameOf(host);
  return name.empty() ? dos::upper(host.filename().string()) : name;
}

}  // namespace qel::zip
