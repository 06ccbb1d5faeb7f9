// Finding the archives of an unattended run.
#include "batch/archives/BatchArchives.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "batch/archives/ArchiveDescription.h"
#include "toolkit/dos/routines/DirSearch.h"
#include "toolkit/dos/DirectoryListing.h"
#include "toolkit/dos/DosErrors.h"

namespace qel {

namespace fs = std::filesystem;

namespace {

// lstat does not follow links, so a link that leads nowhere still counts as an existing entry.
bool hostEntryExists(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The entry's directory with its links resolved, and the entry's own name
// (a link to an archive stays the link: PKZIP rewrites what it points to).
fs::path settled(const fs::path& path) {
  std::error_code error;
  // A bare name has no parent and is resolved against the current directory. If resolving fails,
  // the path is kept exactly as given.
  const fs::path parent = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
  return error ? path : parent / path.filename();
}

// archives holds entries in the order the paths are met, problems included. seen drops any later
// naming of a DOS path already taken.
struct Collector {
  const DosFs& fs;
  std::vector<BatchArchive> archives;
  std::set<std::string> seen;  // DOS paths already taken

  // A problem entry has no DOS directory or name, only the path as given and the reason.
  void problem(const std::string& path, const std::string& text) { archives.push_back({path, {}, {}, text}); }

  // One archive file named by a path.
  void archive(const fs::path& host) {
    // The DOS path is split at its last backslash. "C:\FILES\GAME.ZIP" gives "C:\FILES" and
    // "GAME.ZIP". "C:\GAME.ZIP" gives "C:", which gets a backslash so that it names the root.
    const std::string dosPath = fs.drives().dosPathOf(host);
    if (dosPath.empty()) {
      problem(host.string(), "on no drive of the drive map (see QEL_DRIVES)");
      return;
    }
    const std::size_t cut = dosPath.rfind('\\');
    std::string directory = dosPath.substr(0, cut);
    if (directory.size() == 2) directory += '\\';  // a drive's root
    if (const std::string unusable = directoryProblem(directory); !unusable.empty()) {
      problem(host.string(), unusable);
      return;
    }
    add(host, directory, dosPath.substr(cut + 1));
  }

  std::string directoryProblem(const std::string& directory) const {
    // A status of 0 means usable, and a path too long gets its own wording.
    const int status = directoryStatus(fs, directory);
    if (status == 0) return {};
    return status == dos::kPathTooLong ? "directory " + dos::dosErrorText(status)
                                       : "directory cannot be used: " + dos::dosErrorText(status);
  }

  void add(const fs::path& host, const std::string& directory, const std::string& dosName) {
    // The key joins directory and name with exactly one backslash, so "C:\" and "C:\FILES" both
    // give well-formed keys. The first path to name an archive wins.
    if (!seen.insert(directory + (directory.back() == '\\' ? "" : "\\") + dosName).second) return;
    std::string name = dosName;
    // resize pads or cuts to 12 characters, so "GAME.ZIP" gets four trailing blanks.
    name.resize(12, ' ');
    // zipProblem runs now, so a file that is not a ZIP archive is still listed, carrying its
    // reason.
    archives.push_back({host.string(), directory, name, zipProblem(host)});
  }

  // The directory's *.ZIP entries as the ZIP list's search finds them,
  // with their host names from one read of the directory (not one read per
  // entry: an upload area holds hundreds).
  void directory(const fs::path& host) {
    std::string dosPath = fs.drives().dosPathOf(host);
    if (dosPath.empty()) {
      problem(host.string(), "on no drive of the drive map (see QEL_DRIVES)");
      return;
    }
    if (const std::string unusable = directoryProblem(dosPath); !unusable.empty()) {
      problem(host.string(), unusable);
      return;
    }
    std::vector<std::string> names;
    SearchRecord search;
    int result = 0;
    // The backslash is added only when the path does not already end in one, as a drive's root
    // does.
    FINDFIRST(fs, dosPath + (dosPath.back() == '\\' ? "*.ZIP" : "\\*.ZIP"), search, result);
    while (result == 0) {
      FileEntry entry;
      READENTRY(search, entry);
      // The search returns blank-padded names, so each is cut at its first blank.
      names.push_back(entry.name.substr(0, entry.name.find(' ')));
      FINDNEXT(search, result);
    }
    std::sort(names.begin(), names.end());
    std::map<std::string, std::string> hostNames;
    // Entries are matched by DOS name. A name the search found that the listing lacks is skipped
    // without a problem entry.
    for (const dos::ListedEntry& entry : dos::listDirectory(host).entries) hostNames[entry.dosName] = entry.hostName;
    for (const std::string& name : names) {
      if (const auto found = hostNames.find(name); found != hostNames.end()) add(host / found->second, dosPath, name);
    }
  }

  void path(const std::string& text) {
    fs::path host = text;
    // The text is taken as a host path first. Only when nothing exists there and it is not
    // absolute is it resolved through the drive map; a return of 0 means it was found.
    if (!hostEntryExists(host) && (text.empty() || text.front() != '/')) {
      fs::path dosHost;
      if (fs.drives().resolveExisting(text, dosHost) == 0) host = dosHost;
    }
    struct stat status {};
    // stat follows links, so stat failing while lstat succeeds means a link that leads nowhere.
    if (::stat(host.c_str(), &status) != 0) {
      problem(text, hostEntryExists(host) ? "a link that leads nowhere" : "not found");
      return;
    }
    if (S_ISDIR(status.st_mode)) {
      std::error_code error;
      directory(fs::canonical(host, error));
      return;
    }
    // The file goes through settled, so its directory is resolved while a link keeps its own name.
    archive(settled(host));
  }
};

}  // namespace

// Only relative paths that exist on the host become absolute. Empty, absolute and unknown paths
// are kept verbatim.
std::vector<std::string> anchoredPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> anchored;
  for (const std::string& path : paths) {
    std::error_code error;
    if (!path.empty() && path.front() != '/' && hostEntryExists(path)) {
      anchored.push_back(fs::absolute(path, error).string());
    } else {
      anchored.push_back(path);
    }
  }
  return anchored;
}

std::vector<BatchArchive> collectArchives(const DosFs& fs, const std::vector<std::string>& paths) {
  // Paths are handled in the order given, so the result keeps that order.
  Collector collector{fs, {}, {}};
  for (const std::string& path : paths) collector.path(path);
  return collector.archives;
}

}  // namespace qel
