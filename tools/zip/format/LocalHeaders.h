// The check that every member's local header agrees with its central
// directory entry, and that nothing in the file reads one way to readers of
// the directory and another to readers that stream the local headers. Two
// verdicts come out of it: damage (a member not where the directory says,
// members sharing bytes), which throws; and ambiguity, which is recorded: a
// shape that ZIP readers are known to read in different ways, which the
// tools refuse to stamp or vouch for. The rules:
//  - each local header agrees with its directory entry: version needed,
//    flags, method, time, date, CRC and sizes (ZIP64 values resolved; zero
//    is allowed for CRC and sizes ahead of a data descriptor), name;
//  - a data descriptor follows a member exactly when its flag says so, never
//    a stored one (a streaming reader cannot find where its data ends), and
//    it states the directory's CRC and sizes;
//  - no byte that no member accounts for: the first member at offset 0, each
//    running up to the next, the last up to the directory, the directory up
//    to the end record (or to a ZIP64 end record, its locator and the end
//    record, present only when the end record needs them and agreeing);
//  - one disk; no two members of the same name; a name flagged UTF-8 is
//    valid UTF-8; no attributes (a Unix mode, the DOS folder bit) that make
//    a member a folder, a link or a device where its name makes it a file,
//    or other than a folder where its name ends in "/".
// (An encrypted member is refused where it would be stamped: every reader
// sees it alike, and none can check it.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/format/MemberData.h"
#include "zip/format/ZipBytes.h"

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

// A member's attributes as a rewrite should set them (its kind made what
// its name says): entry is its number in directory order.
struct AttributesFix {
  std::uint64_t entry = 0;
  std::uint8_t madeBy = 0;
  std::uint32_t attributes = 0;
};

struct HeaderSummary {
  CentralDirectory directory;  // as read, once, for everything after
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
  // The first rule of one meaning that the archive breaks, as a reason for
  // its refusal; empty when every reader reads it alike (as far as its
  // headers show: whether each deflate stream ends where its data does is
  // seen only when the member is read).
  std::string ambiguity;
  // Whether every rule broken is one that a rewrite writing each local
  // header anew mends (see Ambiguity in the source).
  bool repairable = false;
  // The entries whose attributes a rewrite sets to those of a file or folder.
  std::vector<AttributesFix> misTyped;
};


// Throws ToolError ("LABEL: damaged ZIP archive (...)") when a member's
// local header does not match its directory entry.
// known is the directory when the caller has already read it from this file.
HeaderSummary checkLocalHeaders(int fd, std::uint64_t fileSize, const std::string& label,
                                const CentralDirectory* known = nullptr);

}  // namespace qel::zip
