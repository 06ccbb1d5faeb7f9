// The first line of every --version of QEL and the programs it ships: the
// program, QEL's version and the commit it was built from. The lines after
// it name the libraries each program uses.
#pragma once

#include <string>
#include <string_view>

#include "QelVersion.h"

namespace qel::host {

inline std::string versionLine(std::string_view program) {
  std::string line = std::string(program) + " (QEL) " QEL_VERSION;
  if (std::string_view(QEL_COMMIT).empty()) return line + " (not built from git)\n";
  return line + " (commit " QEL_COMMIT ")\n";
}

}  // namespace qel::host
