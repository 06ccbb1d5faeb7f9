// File deletion and directory removal over the drive map.
#include "toolkit/dos/FileRemoval.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "toolkit/dos/DirectoryListing.h"
#include "toolkit/dos/DosErrors.h"
#include "toolkit/dos/DosNames.h"

namespace qel {
namespace {

// "C:\DIR\*.*" -> "C:\DIR" and "*.*"; a root keeps its separator.
void splitAtLastSeparator(std::string_view pattern, std::string& directory, std::string_view& name) {
  // Either separator counts. Without one, a "C:" prefix becomes the directory and anything else
  // gets "." ("C:*.TXT" gives "C:" and "*.TXT"; "GAME.ZIP" gives "." and "GAME.ZIP").
  const std::size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    const bool drive = pattern.size() >= 2 && pattern[1] == ':';
    directory = drive ? std::string(pattern.substr(0, 2)) : std::string(".");
    name = pattern.substr(drive ? 2 : 0);
    return;
  }
  // A separator at index 0 ("\X") or just after "C:" is the root and stays in the directory
  // ("C:\*.*" gives "C:\"). A deeper one is dropped ("C:\DIR\*.*" gives "C:\DIR").
  const bool root = cut == 0 || (cut == 2 && pattern[1] == ':');
  directory = std::string(pattern.substr(0, root ? cut + 1 : cut));
  name = pattern.substr(cut + 1);
}

}  // namespace

void DELETEFILES(const DosFs& fs, std::string_view pattern, int& errorCode) {
  std::string directoryText;
  std::string_view nameText;
  splitAtLastSeparator(pattern, directoryText, nameText);
  int drive = -1;
  std::filesystem::path directory;
  const auto mask = dos::canonicalDosName(nameText, true);
  // A name that canonicalDosName refuses is reported as path not found, the same as a missing
  // directory.
  if (!mask || fs.drives().resolveDirectory(directoryText, drive, directory) != 0) {
    errorCode = dos::kPathNotFound;
    return;
  }
  const dos::DirectoryListing listing = dos::listDirectory(directory);
  // A listing error sets 3, but the loop still runs over whatever entries the listing holds.
  errorCode = listing.error == 0 ? 0 : dos::kPathNotFound;
  for (const dos::ListedEntry& entry : listing.entries) {
    if (!dos::matchesPattern(entry.dosName, *mask)) continue;
    const std::filesystem::path host = directory / entry.hostName;
    struct stat info {};
    // lstat does not follow links, so a link to a directory is unlinked as the link itself. Real
    // directories, and entries gone since the listing, are skipped.
    if (lstat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    // A failure sets 5 and the loop goes on; a later success does not clear it.
    if (unlink(host.c_str()) != 0) errorCode = dos::kAccessDenied;
  }
}

void REMOVEDIR(const DosFs& fs, std::string_view path, int& errorCode) {
  int drive = -1;
  std::filesystem::path directory;
  if (fs.drives().resolveDirectory(path, drive, directory) != 0) {
    errorCode = dos::kPathNotFound;
    return;
  }
  // Any rmdir failure, a non-empty directory included, becomes 5.
  errorCode = rmdir(directory.c_str()) == 0 ? 0 : dos::kAccessDenied;
}

}  // namespace qel
