// The archives the paths of qel --batch name, in order: a file is one
// archive, a directory gives its *.ZIP entries as the ZIP list reads them
// (sorted by character code, but every one of them, not just 255). A path
// is taken as a host path when one exists, else as a DOS path. Each archive
// is processed once, however many paths name it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/dos/DosFs.h"

namespace qel {

struct BatchArchive {
  std::string hostPath;   // as reported
  std::string directory;  // DOS path of its directory, the work directory of its run
  std::string name;       // DOS name, 12 characters, blank-padded
  std::string problem;    // why it cannot be processed; empty when it can
};

// Relative host paths made absolute against the current directory. Done
// first, before the drive map may move the process elsewhere; a path that
// names no host entry is left for the DOS reading.
std::vector<std::string> anchoredPaths(const std::vector<std::string>& paths);

std::vector<BatchArchive> collectArchives(const DosFs& fs, const std::vector<std::string>& paths);

}  // namespace qel
