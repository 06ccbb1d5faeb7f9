// Small DOS text helpers shared by qel and the tools it ships.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel::dos {

// Upper-cases a-z only, as DOS does.
std::string upper(std::string_view text);

// Splits a path with a name or pattern at its last "\\" or "/":
// "C:\\DIR\\*.*" gives "C:\\DIR" and "*.*"; a root keeps its separator
// ("C:\\*.ZIP" gives "C:\\"), and a bare "C:NAME" or "NAME" gives "C:" or ".".
void splitAtLastSeparator(std::string_view path, std::string& directory, std::string_view& name);

// Whether a CR alone stays part of its line, as in a text file, or ends
// it, as a program's progress output and some uploaded descriptions end
// their lines.
enum class LoneCr { InLine, EndsLine };

// The lines of a text's contents: LF or CR LF ends a line (the CR is
// dropped), with LoneCr::EndsLine a lone CR too, and a last line needs no
// end.
std::vector<std::string_view> textLines(std::string_view text, LoneCr loneCr = LoneCr::InLine);

}  // namespace qel::dos
