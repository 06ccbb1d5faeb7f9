// The check that every member's local header agrees with its central
// directory entry where it matters. libzip's own check (ZIP_CHECKCONS) is
// stricter than the archives that Info-ZIP and others write every day (sizes
// before a data descriptor, a ZIP64 local header whose version differs from
// the directory's) and refused them as damaged. What matters is that another
// program reading the local headers sees the same members that the tools
// unpack and the mark covers: each local header is where the directory says,
// with the same name and method, its data ends before the directory, and no
// two members share any byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ziplib/MemberData.h"

namespace qel::zip {

// A Unicode Path field (0x7075) gives readers that know it another name
// than the raw one: the member's raw name and the field's UTF-8 name.
struct NameClaim {
  std::string rawName;
  std::string unicodeName;
};

// A directory entry as the tools read it themselves.
struct ListedEntry {
  std::string rawName;
  std::uint16_t method = 0;
  std::uint64_t size = 0;  // uncompressed
};

struct HeaderSummary {
  std::uint64_t entries = 0;  // as the directory counts them
  std::vector<NameClaim> unicodeNames;
  std::vector<DataSpan> data;  // each entry's compressed data, in directory order
  std::vector<ListedEntry> listed;  // each entry, in the same order
  bool localMarks = false;     // whether a local header carries a mark field
  // Whether everything in front of the directory is members: the first local
  // header at the start of the file, each member's data (and data
  // descriptor) running up to the next header, the last up to the directory.
  // Bytes of any other kind there are seen by readers that walk the local
  // headers, and are not covered by the mark.
  bool membersOnly = false;
};

// Throws ToolError ("LABEL: damaged ZIP archive (...)") when a member's
// local header does not match its directory entry.
HeaderSummary checkLocalHeaders(int fd, std::uint64_t fileSize, const std::string& label);

}  // namespace qel::zip
