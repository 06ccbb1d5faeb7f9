// Names as the tools write them to any stream. A member name (or a file
// name) comes from whoever made the archive, and could hold a line feed that
// forges a line of output, an escape or C1 control (CSI) that drives the
// terminal, or a bidirectional override that shows "txt.exe" as "exe.txt".
#pragma once

#include <string>
#include <string_view>

namespace qel::zip {

// The name as valid UTF-8 with every control character (C0, DEL, C1) and
// bidirectional control shown as '?', as is any byte that is not valid UTF-8.
std::string shownName(std::string_view name);

}  // namespace qel::zip
