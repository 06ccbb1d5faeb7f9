// The unattended run's own scratch directory: created fresh and private
// (mkdtemp, mode 0700) so that runs on several nodes at once never unpack
// into each other's folders, and removed with everything in it when the run
// ends, however it ends short of SIGKILL. The scan unpacks each archive into
// QEL-DIR inside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/dos/DosFs.h"

namespace qel {

class ScratchDirectory {
 public:
  // In the first candidate directory where one can be made and that a
  // drive of the map holds under a DOS path short enough to work in. On
  // failure nothing is left behind and problem says why.
  static std::optional<ScratchDirectory> create(const DosFs& fs, const std::vector<std::filesystem::path>& candidates,
                                                std::string& problem);
  ScratchDirectory(ScratchDirectory&& other) noexcept;
  ScratchDirectory& operator=(ScratchDirectory&&) = delete;
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::filesystem::path& host() const { return host_; }
  // Its DOS path, without a trailing "\".
  const std::string& dosPath() const { return dosPath_; }

 private:
  ScratchDirectory(std::filesystem::path host, std::string dosPath)
      : host_(std::move(host)), dosPath_(std::move(dosPath)) {}

  std::filesystem::path host_;  // empty once moved from
  std::string dosPath_;
};

// Where a scratch directory may go: TMPDIR (an absolute one), else /tmp,
// then the program directory, which a drive always holds.
std::vector<std::filesystem::path> scratchCandidates(const char* tmpdir, const std::filesystem::path& programDirectory);

// Removes a directory tree that the run made, without following a link:
// folders that were unpacked without write permission are opened up first.
void removeTree(const std::filesystem::path& directory);

}  // namespace qel
