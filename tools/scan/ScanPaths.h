// The one place where SCAN turns typed paths into host paths and host paths
// back into the form it prints.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::scan {

class ScanPaths {
 public:
  static ScanPaths fromEnvironment();

  // 0, or a DOS error code (2 file not found, 3 path not found, 5 access
  // denied, 15 invalid drive, 21 drive not ready).
  int resolveExisting(std::string_view typed, std::filesystem::path& host) const;
  int resolveNew(std::string_view typed, std::filesystem::path& host) const;

  // How a host file is named in findings and reports.
  std::string shown(const std::filesystem::path& host) const;
};

// "path not found" and the like, for one-line error messages.
std::string dosErrorText(int code);

}  // namespace qel::scan
