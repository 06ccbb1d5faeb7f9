// The changes PKZIP makes to an archive: adding files, deleting members,
// replacing the comment, with or without the authenticity mark. Each either
// completes or leaves the archive exactly as it was and throws ToolError.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zip/archive/Archive.h"
#include "zip/mark/Stamper.h"

namespace qel::zip {

struct FileToAdd {
  std::filesystem::path host;
  std::string memberName;
};

struct UpdateRequest {
  bool keepDate = false;
  std::vector<FileToAdd> add;          // each replaces a member of the same name, in any case
  std::vector<std::string> remove;     // member names, in any case
  bool everyNameMustMatch = false;     // a name matching nothing is then an error
  std::optional<std::string> comment;  // the new archive comment
};

// Rewrites the archive (opened for update) with the changes; with a stamper
// it also replaces the mark, otherwise it drops any old mark (a changed
// archive no longer matches it).
void updateArchive(Archive& archive, const UpdateRequest& request, Stamper* stamper);

}  // namespace qel::zip
