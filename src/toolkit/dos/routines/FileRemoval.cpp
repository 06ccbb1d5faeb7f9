// File deletion and directory removal over the drive map.
#include "toolkit/dos/routines/FileRemoval.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "toolkit/dos/DirectoryListing.h"
#include "toolkit/dos/DosErrors.h"
#include "toolkit/dos/DosNames.h"
#include "toolkit/dos/DosText.h"

namespace qel {

void DELETEFILES(const DosFs& fs, std::string_view pattern, int& errorCode) {
  std::string directoryText;
  std::string_view nameText;
  dos::splitAtLastSeparator(pattern, directoryText, nameText);
  int drive = -1;
  std::filesystem::path directory;
  const auto mask = dos::canonicalDosName(nameText, true);
  // An invalid name mask is reported as 3, like a missing directory.
  if (!mask || fs.drives().resolveDirectory(directoryText, drive, directory) != 0) {
    errorCode = dos::kPathNotFound;
    return;
  }
  const dos::DirectoryListing listing = dos::listDirectory(directory);
  // A listing error gives 3, yet any listed entries are still processed.
  errorCode = listing.error == 0 ? 0 : dos::kPathNotFound;
  for (const dos::ListedEntry& entry : listing.entries) {
    if (!dos::matchesPattern(entry.dosName, *mask)) continue;
    const std::filesystem::path host = directory / entry.hostName;
    struct stat info {};
    // lstat keeps links unfollowed: a link to a directory is unlinked, while a directory is
    // skipped.
    if (lstat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    // A failed unlink sets 5 without stopping the loop, and nothing later resets it.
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
  // Every rmdir failure, including a non-empty directory, maps to 5.
  errorCode = rmdir(directory.c_str()) == 0 ? 0 : dos::kAccessDenied;
}

}  // namespace qel
