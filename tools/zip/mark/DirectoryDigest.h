// What a mark of version 2 on knows of the central directory: its digest with the
// mark's own data blanked (the mark cannot cover itself), and where in the
// file the first member's mark data lies, so that a mark can be signed once
// the directory it covers has been written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zip/mark/Mark.h"
#include "zip/format/ZipBytes.h"

namespace qel::zip {

// The directory of the archive open on fd (read whole, members untouched).
CentralDirectory directoryOf(int fd, const std::string& label);

// Made with the hash of markVersion.
Digest directoryDigest(const CentralDirectory& directory, int markVersion);

// The file offset of the data of the first entry's mark field, and its length.
struct MarkPlace {
  std::uint64_t offset = 0;
  std::size_t length = 0;
};
std::optional<MarkPlace> markPlace(const CentralDirectory& directory);

// The mark field of the directory's first entry; empty when there is none.
// More than one counts as unreadable.
struct FoundMark {
  bool present = false;
  std::vector<unsigned char> field;
};
FoundMark findMark(const CentralDirectory& directory);

// Whether the last bytes of the file on fd (where a directory lies) hold
// what looks like a mark field: an archive that cannot be read as a whole
// but holds one was signed, and its mark is broken, not just missing.
bool tailHoldsMark(int fd, std::uint64_t fileSize);

}  // namespace qel::zip
