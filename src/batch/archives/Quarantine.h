// Moving an upload that must not be published (found infected, or not
// unpacked or scanned) out of the upload directory into the sysop's
// quarantine directory. Nothing is ever lost or overwritten: a name already
// taken there gets a number, and across file systems the archive is copied,
// flushed to disk and only then removed from where it was. It keeps its
// bytes, its mode and its date.
#pragma once

#include <filesystem>
#include <string>

namespace qel {

struct QuarantineMove {
  std::filesystem::path movedTo;  // empty when it was not moved
  std::string problem;            // why not
};

// Moves the archive into directory, which is created (mode 0700, with any
// missing parents) when it is missing. GAME.ZIP becomes GAME.ZIP, or
// GAME.1.ZIP, GAME.2.ZIP ... when that name is taken.
QuarantineMove moveToQuarantine(const std::filesystem::path& archive, const std::filesystem::path& directory);

}  // namespace qel
