// The one place where SCAN turns typed paths into host paths and host paths
// back into the form it prints, through QEL's drive map, so that a DOS path
// or alias means the same file to SCAN as to QEL.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "toolkit/dos/Drives.h"

namespace qel::scan {

// A host name as SCAN writes it, to the screen or the report: control
// characters (C0, DEL, C1) and bidirectional controls become '?', so that a
// file name can neither forge a line nor drive the terminal.
std::string shownText(std::string_view text);

class ScanPaths {
 public:
  static ScanPaths fromEnvironment() { return ScanPaths(dos::Drives::fromEnvironment()); }

  // A host path that names an existing entry exactly, else a DOS path
  // (C:\FILES\QEL-DIR, aliases understood).
  // 0, or a DOS error code (2, 3, 5, 15, 21).
  int resolveExisting(std::string_view typed, std::filesystem::path& host) const {
    return drives_.resolveExistingArgument(typed, host);
  }
  int resolveNew(std::string_view typed, std::filesystem::path& host) const {
    return drives_.resolveNewArgument(typed, host);
  }

  // The DOS path of a host folder; the host path (see shownText) when no
  // drive holds it.
  std::string shown(const std::filesystem::path& host) const;
  // The same for an entry of a folder already shown as folderShown.
  std::string shownEntry(const std::string& folderShown, const std::filesystem::path& host) const;
  // The DOS name of a folder entry (what the program-file test looks at).
  std::string dosName(const std::filesystem::path& host) const;

 private:
  explicit ScanPaths(dos::Drives drives) : drives_(std::move(drives)) {}

  dos::Drives drives_;
};

}  // namespace qel::scan
