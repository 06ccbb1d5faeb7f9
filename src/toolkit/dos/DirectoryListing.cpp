// Reading host directories with the DOS names of their entries.
#include "toolkit/dos/DirectoryListing.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <unordered_map>

#include "toolkit/dos/DosNames.h"

namespace qel::dos {
namespace {

// Deleter for the DIR handle, so the directory stream is closed on every return, including the
// early return when opendir fails.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace

// Collects every name before deciding any DOS name, because whether a name is a case twin depends
// on all the other entries of the same directory.
DirectoryListing listDirectory(const std::filesystem::path& directory, bool withDotEntries) {
  DirectoryListing listing;
  DirHandle dir(opendir(directory.c_str()));
  if (!dir) {
    listing.error = errno;
    return listing;
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, so errno is cleared first to tell the
    // two apart.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) listing.error = errno;
      break;
    }
    std::string name = entry->d_name;
    if (!withDotEntries && (name == "." || name == "..")) continue;
    names.push_back(std::move(name));
  }
  std::unordered_map<std::string, int> upperCount;
  for (const std::string& name : names) ++upperCount[upperName(name)];
  listing.entries.reserve(names.size());
  for (std::string& name : names) {
    // Example: "Readme" and "README" both count under the key "README", giving 2, so both are
    // twins; dosNameFor then lets only the exact upper-case spelling keep its own name.
    const bool twin = upperCount[upperName(name)] > 1;
    std::string dosName = dosNameFor(name, twin);
    listing.entries.push_back({std::move(name), std::move(dosName)});
  }
  return listing;
}

// Reads the whole directory on each call; only an entry with a different spelling but the same
// upper case makes hostName a twin, so hostName never counts as its own twin.
std::string dosNameInDirectory(const std::filesystem::path& directory, const std::string& hostName) {
  const DirectoryListing listing = listDirectory(directory);
  const std::string key = upperName(hostName);
  bool twin = false;
  for (const ListedEntry& entry : listing.entries) {
    if (entry.hostName != hostName && upperName(entry.hostName) == key) twin = true;
  }
  return dosNameFor(hostName, twin);
}

}  // namespace qel::dos
