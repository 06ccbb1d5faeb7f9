// The comment change that keeps the mark: when the archive carries this
// board's mark (version 2 on) and its directory is still the one signed, only the
// end record changes, in place. It reads the archive's tail and directory
// once each, and calls no libzip, so PKZIP -!z on such an archive costs about
// what starting a program costs, at any archive size and member count.
#pragma once

#include <optional>
#include <string>

#include "ziplib/ArchiveFile.h"
#include "ziplib/Update.h"
#include "ziplib/ZipBytes.h"

namespace qel::zip {

// Sets the comment in place and returns true, or returns false without
// touching the archive (or loading the key) when the archive is not one this
// board's key signed as it now stands: the caller then rewrites and stamps
// it, with every check of a rewrite, and opens it with the directory read
// here (left in parsed when it could be read). Throws ToolError when the
// change in place fails (the archive is then as it was).
bool setCommentKeepingMark(const ArchiveFile& file, const std::string& comment, bool keepDate, Stamper& stamper,
                           std::optional<CentralDirectory>& parsed);

}  // namespace qel::zip
