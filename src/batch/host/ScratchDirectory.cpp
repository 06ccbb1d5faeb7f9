// Making and removing the private scratch directory.
#include "batch/host/ScratchDirectory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace qel {

namespace fs = std::filesystem;

std::optional<ScratchDirectory> ScratchDirectory::create(const DosFs& dosFs, const std::vector<fs::path>& candidates,
                                                         std::string& problem) {
  // problem is preset so that an empty candidate list still says why. Each failing candidate
  // overwrites it, so the last failure is reported.
  problem = "no directory to make it in";
  for (const fs::path& candidate : candidates) {
    // mkdtemp replaces the six X's in pattern with a unique suffix and creates the directory with
    // mode 0700.
    std::string pattern = (candidate / "qel-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      problem = candidate.string() + ": " + std::strerror(errno);
      continue;
    }
    const fs::path host = pattern;
    // An empty DOS path means that no drive of the map holds the directory.
    std::string dosPath = dosFs.drives().dosPathOf(host);
    // The archives' own folders go below it, so it must leave DOS room.
    if (dosPath.empty() || directoryStatus(dosFs, dosPath) != 0) {
      problem = candidate.string() + ": no drive of the drive map holds it under a DOS path short enough";
      // The directory just made is removed before the next candidate is tried, so a failure leaves
      // nothing behind.
      removeTree(host);
      continue;
    }
    problem.clear();
    return ScratchDirectory(host, std::move(dosPath));
  }
  return std::nullopt;
}

// std::exchange leaves the moved-from host_ empty, so only one object ever removes the tree.
ScratchDirectory::ScratchDirectory(ScratchDirectory&& other) noexcept
    : host_(std::exchange(other.host_, {})), dosPath_(std::move(other.dosPath_)) {}

ScratchDirectory::~ScratchDirectory() {
  if (!host_.empty()) removeTree(host_);
}

std::vector<fs::path> scratchCandidates(const char* tmpdir, const fs::path& programDirectory) {
  std::vector<fs::path> candidates;
  // A relative or empty TMPDIR is ignored and /tmp is used instead.
  if (tmpdir != nullptr && tmpdir[0] == '/') {
    candidates.emplace_back(tmpdir);
  } else {
    candidates.emplace_back("/tmp");
  }
  if (!programDirectory.empty()) candidates.push_back(programDirectory);
  return candidates;
}

void removeTree(const fs::path& directory) {
  std::error_code error;
  // The first pass gives the owner full rights on every real subdirectory so that remove_all can
  // delete what is in it. Links to directories are neither followed nor changed, and an error
  // quietly ends the pass.
  for (fs::recursive_directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->is_directory(error) && !entry->is_symlink(error)) {
      ::chmod(entry->path().c_str(), S_IRWXU);
    }
  }
  ::chmod(directory.c_str(), S_IRWXU);
  // Errors are ignored, so whatever cannot be removed stays without notice.
  fs::remove_all(directory, error);
}

}  // namespace qel
