// Paths as SCAN shows them: DOS paths where the drive map reaches.
#include "ScanPaths.h"

namespace qel::scan {
namespace fs = std::filesystem;

std::string ScanPaths::shown(const fs::path& host) const {
  std::string dosPath = drives_.dosPathOf(host);
  return dosPath.empty() ? host.string() : dosPath;
}

std::string ScanPaths::shownEntry(const std::string& folderShown, const fs::path& host) const {
  if (!folderShown.empty() && folderShown.front() == '/') return host.string();
  const char separator = folderShown.ends_with('\\') ? '\0' : '\\';
  return separator ? folderShown + separator + dosName(host) : folderShown + dosName(host);
}

std::string ScanPaths::dosName(const fs::path& host) const {
  std::string name = drives_.dosNameOf(host);
  return name.empty() ? host.filename().string() : name;
}

}  // namespace qel::scan
