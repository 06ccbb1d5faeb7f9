// A file added to an archive the tools write themselves: its local header
// and its data, deflated at level 9 (stored when that is no smaller), as
// libzip's rewrite would write them, and the directory entry that lists it.
#pragma once

#include <cstdint>
#include <string>

#include "zip/archive/AddedFile.h"
#include "zip/format/TempWriter.h"

namespace qel::zip {

// Writes the file's local header and data at offset, reading it again (a
// file changed since it was hashed fails: see AddedFile); sets next to the
// offset after its data and returns its directory entry.
std::string writeNewMember(const AddedFile& file, const TempWriter& to, std::uint64_t offset, std::uint64_t& next);

}  // namespace qel::zip
