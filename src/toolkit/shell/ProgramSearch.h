// Finding outside programs: the directories of PATH in order, QEL's own
// tools directory last (qel appends it to PATH at start-up, so an operator's
// own PKZIP wins over the one QEL ships).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qel {

// The executable file a program name stands for in a colon-separated search
// path. The name is tried as given, in upper case and in lower case, and
// without a DOS ".EXE" or ".COM" ending. Empty entries of the path are
// skipped (they would mean the current directory).
std::optional<std::filesystem::path> findProgram(std::string_view name, std::string_view searchPath);

// Appends the directory to the process's PATH unless it is already there.
void appendToPath(const std::filesystem::path& directory);

}  // namespace qel
