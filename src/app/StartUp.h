// Start-up: where QEL's own files live (ConfigPath) and which directory it
// works on (the command line), with the caution screen for a directory that
// is not there.
#pragma once

#include <optional>
#include <string>

#include "state/App.h"
#include "toolkit/dos/DosFs.h"

namespace qel {

// ConfigPath from the running program's own path: its directory followed by
// "QEL.CFG"; just "QEL.CFG" when the program's path is not known. A home
// directory (QEL_HOME: a host path or a DOS path) takes the program
// directory's place. nullopt when the home directory names no directory, or
// when the path would be longer than a DOS file name may be (QEL.CFG could
// then never be found again).
std::optional<std::string> configPathFor(const DosFs& fs, const std::optional<std::string>& homeDirectory);

// Makes the directory of the command tail the work directory: the tail is
// trimmed and upper-cased (a host path becomes its DOS path), a trailing "\"
// dropped unless it is a root. An empty tail keeps the current directory; a
// directory that cannot be used (not there, access denied, too long for
// DOS) gives the caution screen and keeps it too. A current directory too
// long for DOS gives the caution screen and the root of its drive.
void settleWorkDirectory(App& app, const std::string& commandTail);

}  // namespace qel
