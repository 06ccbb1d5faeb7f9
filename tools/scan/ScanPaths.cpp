// Typed paths are host paths for now; absolute names are printed as they are.
#include "ScanPaths.h"

#include <system_error>

namespace qel::scan {
namespace fs = std::filesystem;

namespace {

int errorOf(const fs::path& host) {
  std::error_code error;
  const fs::file_status status = fs::status(host, error);
  if (status.type() == fs::file_type::not_found) {
    const fs::path parent = host.parent_path();
    return parent.empty() || fs::is_directory(parent, error) ? 2 : 3;
  }
  if (error == std::errc::permission_denied) return 5;
  return error ? 3 : 0;
}

}  // namespace

ScanPaths ScanPaths::fromEnvironment() { return ScanPaths{}; }

int ScanPaths::resolveExisting(std::string_view typed, fs::path& host) const {
  if (typed.empty()) return 3;
  std::error_code error;
  host = fs::absolute(fs::path(typed), error).lexically_normal();
  if (error) return 3;
  return errorOf(host);
}

int ScanPaths::resolveNew(std::string_view typed, fs::path& host) const {
  if (typed.empty()) return 3;
  std::error_code error;
  host = fs::absolute(fs::path(typed), error).lexically_normal();
  if (error || !fs::is_directory(host.parent_path(), error)) return 3;
  return 0;
}

std::string ScanPaths::shown(const fs::path& host) const { return host.string(); }

std::string dosErrorText(int code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 5: return "access denied";
    case 15: return "invalid drive";
    case 21: return "drive not ready";
    default: return "DOS error " + std::to_string(code);
  }
}

}  // namespace qel::scan
