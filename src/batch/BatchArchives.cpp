// Finding the archives of an unattended run.
#include "batch/BatchArchives.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "batch/ArchiveDescription.h"
#include "toolkit/dos/DirSearch.h"
#include "toolkit/dos/DosErrors.h"

namespace qel {

namespace fs = std::filesystem;

namespace {

bool hostEntryExists(const fs::path& path) {
  struct stat status {};
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &status) == 0;
}

// The entry's directory with its links resolved, and the entry's own name
// (a link to an archive stays the link: PKZIP rewrites what it points to).
fs::path settled(const fs::path& path) {
  std::error_code error;
  // A bare file name has an empty parent, which is treated as "."; if resolving fails, the path is
  // returned unchanged.
  const fs::path parent = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
  return error ? path : parent / path.filename();
}

struct Collector {
  const DosFs& fs;
  std::vector<BatchArchive> archives;
  // Only archives that pass the directory check are recorded here, so a later path to the same DOS
  // file is dropped without a report.
  std::set<std::string> seen;  // DOS paths already taken

  // Problem entries carry only the text as given and the reason; their directory and name stay
  // empty.
  void problem(const std::string& path, const std::string& text) { archives.push_back({path, {}, {}, text}); }

  // One archive file (or an entry a directory search found).
  void archive(const fs::path& host) {
    const std::string dosPath = fs.drives().dosPathOf(host);
    if (dosPath.empty()) {
      problem(host.string(), "on no drive of the drive map (see QEL_DRIVES)");
      return;
    }
    const std::size_t cut = dosPath.rfind('\\');
    std::string directory = dosPath.substr(0, cut);
    // For example, "C:\FILES\A.ZIP" gives "C:\FILES", while "C:\A.ZIP" gives "C:", which becomes
    // "C:\".
    if (directory.size() == 2) directory += '\\';  // a drive's root
    if (const int status = directoryStatus(fs, directory); status != 0) {
      problem(host.string(), status == dos::kPathTooLong
                                 ? "directory too long for DOS - map a drive onto it with QEL_DRIVES"
                                 : "directory cannot be used: " + dos::dosErrorText(status));
      return;
    }
    if (!seen.insert(dosPath).second) return;
    std::string name = dosPath.substr(cut + 1);
    // Pads the name to 12 characters with spaces (and cuts any longer name), as in a ZIP list
    // slot; reportOf strips the padding at the first space.
    name.resize(12, ' ');
    archives.push_back({host.string(), directory, name, zipProblem(host)});
  }

  void directory(const fs::path& host) {
    const std::string dosPath = fs.drives().dosPathOf(host);
    if (dosPath.empty()) {
      problem(host.string(), "on no drive of the drive map (see QEL_DRIVES)");
      return;
    }
    std::vector<std::string> names;
    SearchRecord search;
    int result = 0;
    // The "\" separator is added only when dosPath is not already a root ending in "\".
    FINDFIRST(fs, dosPath + (dosPath.back() == '\\' ? "*.ZIP" : "\\*.ZIP"), search, result);
    while (result == 0) {
      FileEntry entry;
      READENTRY(search, entry);
      names.push_back(entry.name.substr(0, entry.name.find(' ')));
      FINDNEXT(search, result);
    }
    // Sorting gives a fixed, alphabetical processing order whatever order the search returned.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      fs::path entryHost;
      const std::string entryDos = dosPath + (dosPath.back() == '\\' ? "" : "\\") + name;
      // Entries whose DOS path cannot be resolved to a host path are skipped without a report.
      if (fs.drives().resolveExisting(entryDos, entryHost) == 0) archive(entryHost);
    }
  }

  void path(const std::string& text) {
    fs::path host = text;
    // A relative text that names no host entry is tried as a DOS path; an absolute host path never
    // is.
    if (!hostEntryExists(host) && (text.empty() || text.front() != '/')) {
      fs::path dosHost;
      if (fs.drives().resolveExisting(text, dosHost) == 0) host = dosHost;
    }
    struct stat status {};
    if (::stat(host.c_str(), &status) != 0) {
      // stat follows links, so a failure here while lstat succeeds means a dangling link.
      problem(text, hostEntryExists(host) ? "a link that leads nowhere" : "not found");
      return;
    }
    if (S_ISDIR(status.st_mode)) {
      std::error_code error;
      // A directory contributes its *.ZIP files; a file path goes to archive as a single entry.
      directory(fs::canonical(host, error));
      return;
    }
    archive(settled(host));
  }
};

}  // namespace

std::vector<std::string> anchoredPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> anchored;
  for (const std::string& path : paths) {
    std::error_code error;
    // Only relative paths that exist on the host are made absolute; absolute paths, empty ones and
    // anything else (possibly a DOS path) are passed on unchanged.
    if (!path.empty() && path.front() != '/' && hostEntryExists(path)) {
      anchored.push_back(fs::absolute(path, error).string());
    } else {
      anchored.push_back(path);
    }
  }
  return anchored;
}

std::vector<BatchArchive> collectArchives(const DosFs& fs, const std::vector<std::string>& paths) {
  Collector collector{fs, {}, {}};
  for (const std::string& path : paths) collector.path(path);
  return collector.archives;
}

}  // namespace qel
