// The changes PKZIP makes to an archive: adding files, deleting members,
// replacing the comment, with or without the authenticity mark. Each either
// completes or leaves the archive exactly as it was and throws ToolError.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ziplib/Archive.h"
#include "ziplib/SigningKey.h"

namespace qel::zip {

struct FileToAdd {
  std::filesystem::path host;
  std::string memberName;
};

// Who stamps: the board's key and name. The key is loaded (or created) only
// when a mark is about to be made, so a refused command creates nothing.
class Stamper {
 public:
  Stamper(KeySettings settings, std::ostream& notice) : settings_(std::move(settings)), notice_(notice) {}
  const SigningKey& key() {
    if (!key_) {
      key_.emplace(SigningKey::loadOrCreate(settings_.keyFile, notice_));
      settings_.warnWithoutBoardName(notice_);
    }
    return *key_;
  }
  const std::string& boardName() const { return settings_.boardName; }

 private:
  KeySettings settings_;
  std::ostream& notice_;
  std::optional<SigningKey> key_;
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
