// Member names as the tools take them from a command line, show them in a
// listing, and turn them into paths below an unpack directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/archive/Archive.h"

namespace qel::zip {

// A name given on a command line names a member when it equals the member's
// full name in any case, with "/" or "\" between folders; the name may be
// given in CP437 or in UTF-8.
bool namesMember(std::string_view argument, const Member& member);

// The member names a command line's words stand for. A command line splits
// a name that holds blanks into several words and drops blanks at its ends,
// and the listing shows control bytes as '?'. So words that name no member
// each on their own but together, with blanks between, name one member as
// the listing shows it (in any case, however many blanks stand in a row) are
// that member's name; otherwise each word is a name. Words that could be
// read either way, or that match several members, throw ToolError rather
// than guess.
std::vector<std::string> namesFromWords(const std::vector<std::string>& words, const std::vector<Member>& members);

// The member's full name for a listing line: CP437, control bytes as '?'.
std::string listedName(const Member& member);

// The folders and file name a member unpacks to, or nothing when the name
// could lead anywhere else: absolute, with a drive letter, with "..", empty.
std::optional<std::vector<std::string>> safeComponents(std::string_view name);

}  // namespace qel::zip
