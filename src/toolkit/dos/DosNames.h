// DOS 8.3 names: which texts are valid names, how a host name shows on the
// DOS side (its upper case, or a NAME~N.EXT alias), and how names and
// wildcard patterns compare.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qel::dos {

// True for a character DOS allows in a file name (upper-case letters, digits
// and ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool isDosNameChar(char c);

// A name as typed or passed on a command line, in canonical upper-case form
// ("game.zip" -> "GAME.ZIP", "README." -> "README"); nullopt when it is not a
// valid 8.3 name. "." and ".." are not names. Wildcards are allowed only
// when allowWildcards is set.
std::optional<std::string> canonicalDosName(std::string_view name, bool allowWildcards = false);

// The alias a host name gets when it cannot show as itself: up to two
// characters of its own, "~", hash characters up to eight, and the first
// three usable characters of its extension. It depends on the host name
// alone, so the same file keeps its alias in every process.
std::string aliasOf(std::string_view hostName);

// How a host directory entry shows on the DOS side. hasCaseTwin: another
// entry of the same directory has the same upper-case name.
std::string dosNameFor(std::string_view hostName, bool hasCaseTwin);

// The host name upper-cased (a-z only); the key for detecting case twins.
std::string upperName(std::string_view hostName);

// DOS wildcard match of a canonical DOS name ("GAME.ZIP", ".", "..") against
// a canonical pattern ("*.ZIP", "GA?E.*"): '*' fills the rest of the name or
// extension part, '?' matches one character or none at the end of a part.
bool matchesPattern(std::string_view dosName, std::string_view pattern);

}  // namespace qel::dos
