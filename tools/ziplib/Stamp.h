// The mark on a real archive: gathering the members' facts, finding the mark
// on the first member, replacing it, and judging it.
#pragma once

#include <optional>
#include <vector>

#include "ziplib/Archive.h"
#include "ziplib/Mark.h"

namespace qel::zip {

// Reads the member through (CRC checked) for the facts the mark covers.
MemberFacts factsOf(const Archive& archive, const Member& member);

// The mark field in the central directory entry of the archive's first
// member; empty when there is none. More than one counts as unreadable.
struct FoundMark {
  bool present = false;
  std::vector<unsigned char> field;
};
FoundMark findMark(const Archive& archive);

// Drops every mark field from every member, central and local.
void removeMarks(const Archive& archive);

// Puts the mark into the central directory entry of the member at index.
void putMark(const Archive& archive, zip_uint64_t index, const std::vector<unsigned char>& field);

// The verdict on a found mark for the given members.
MarkReport judgeMark(const FoundMark& mark, const std::vector<MemberFacts>& members);

}  // namespace qel::zip
