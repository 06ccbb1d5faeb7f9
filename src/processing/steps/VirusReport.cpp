// Appending QEL's lines to VIRUS.RPT.
#include "processing/steps/VirusReport.h"

#include <fcntl.h>

#include <filesystem>

#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"

namespace qel {

bool appendToReport(const DosFs& fs, const std::string& reportPath, std::string_view text) {
  std::filesystem::path host;
  // The DOS name is turned into a host path that may not exist yet; a nonzero status means there
  // is nowhere to write.
  if (fs.drives().resolveNew(reportPath, host) != 0) return false;
  const UniqueFd out(::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
  // Append mode puts each text at the file's end; false when opening or writing fails.
  return out && host::writeAll(out.get(), text);
}

}  // namespace qel
