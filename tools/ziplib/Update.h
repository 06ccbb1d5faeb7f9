// The changes PKZIP makes to an archive: adding files, deleting members,
// replacing the comment, with or without the authenticity mark. Each either
// completes or leaves the archive exactly as it was and throws ToolError.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ziplib/SigningKey.h"

namespace qel::zip {

struct FileToAdd {
  std::filesystem::path host;
  std::string memberName;
};

// Who stamps: the key and the board name that go into the mark.
struct Stamper {
  const SigningKey& key;
  std::string boardName;
};

struct UpdateRequest {
  std::filesystem::path archive;
  bool keepDate = false;
  std::vector<FileToAdd> add;          // each replaces a member of the same name, in any case
  std::vector<std::string> remove;     // member names, in any case
  bool everyNameMustMatch = false;     // a name matching nothing is then an error
  std::optional<std::string> comment;  // the new archive comment
};

// Rewrites the archive with the changes; with a stamper it also replaces the
// mark, otherwise it drops any old mark (a changed archive no longer matches).
void updateArchive(const UpdateRequest& request, const Stamper* stamper);

// Sets the comment and leaves the archive stamped by this board's key: when
// the mark there is already this key's, only the end record changes;
// otherwise the archive is rewritten and stamped.
void setCommentStamped(const std::filesystem::path& archive, const std::string& comment, bool keepDate,
                       const Stamper& stamper);

}  // namespace qel::zip
