// LISTMEMBERS: an archive's members as PKZIP's brief verbose listing gives
// them, cut into the member list's display records and the members' full
// names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/App.h"

namespace qel {

// The most members a list holds: as many as PKUNZIP will show a member of.
inline constexpr int kMaxMembers = 10000;

// The member list's title, standing over the records' columns 1, 15, 24
// and 34: "Filename", "Size", "Date", "Time" between double lines.
inline const std::string kMemberHeading =
    "Filename" + std::string(5, '\xCD') + "Size" + std::string(5, '\xCD') + "Date" + std::string(6, '\xCD') + "Time";

struct MemberListing {
  // Record i: base name (12), size, date, time, the folder diamond in
  // column 39, and from column 40 the full name, which names[i] holds too.
  std::vector<std::string> records;
  std::vector<std::string> names;
  // Why nothing can be listed (no separator, no members, no listing file,
  // PKZIP's own message); empty when the records are there.
  std::string problem;
};

// The record of one member line of the listing: length in columns 1-7,
// date 31-38, time 41-45, the full name from column 48 to the line's end.
std::string memberRecord(std::string_view line);

// Every line after the first " ------" line is a member but the last two
// (the closing separator and the totals); at most kMaxMembers are kept.
MemberListing parseMemberListing(std::string_view listing);

// Runs "PKZIP -vb ARCHIVE > QELZIP.LIS" in the work directory, reads the
// listing back and deletes QELZIP.LIS, whatever happened. When PKZIP fails,
// its own last word on it is the problem; nothing of it reaches the screen.
MemberListing LISTMEMBERS(App& app, std::string_view archivePath);

}  // namespace qel
