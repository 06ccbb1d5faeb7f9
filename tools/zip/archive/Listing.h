// PKZIP's brief verbose listing (-vb). Fixed columns, counted from 1:
//   1-7   uncompressed length, right-aligned
//   10-15 method       17-23 compressed size      25-28 ratio (space saved)
//   31-38 date MM-DD-YY                           41-45 time HH:MM
//   48-   the member's full name, "/" between folders, to the end of the line
// Header lines come first, then a separator line beginning " ------", one
// line per member, and exactly two closing lines: a separator and the totals.
// A length too large for seven digits is shown in K, M or G so that the
// columns never move. Lines end in LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/archive/Archive.h"

namespace qel::zip {

// A byte count in at most seven characters: digits, or digits and K/M/G.
std::string sizeField(std::uint64_t bytes);

// The whole listing as CP437 text.
std::string formatListing(const std::string& archiveName, const std::vector<Member>& members);

}  // namespace qel::zip
