// One read of a host directory: its entries in the directory's own order,
// each with the DOS name it shows as. Case twins are found here, because a
// name's DOS form depends on whether its upper case is shared.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qel::dos {

struct ListedEntry {
  std::string hostName;
  std::string dosName;
};

struct DirectoryListing {
  // 0, or the errno of the failed read (ENOENT, EACCES, ENOTDIR, ...).
  int error = 0;
  std::vector<ListedEntry> entries;
};

// Reads the directory; "." and ".." are included only when asked for.
DirectoryListing listDirectory(const std::filesystem::path& directory, bool withDotEntries = false);

// The DOS name of one host entry, looked up with its neighbours.
std::string dosNameInDirectory(const std::filesystem::path& directory, const std::string& hostName);

}  // namespace qel::dos
