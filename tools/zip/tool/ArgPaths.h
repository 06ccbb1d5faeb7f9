// The one place where the tools turn their path arguments into host paths,
// through QEL's drive map: an argument that names an existing host file
// exactly (game.zip, "./My Game.zip", /srv/bbs/GAME.ZIP) is that file;
// otherwise it is a DOS path (C:\BBS\GAME.ZIP, any case, aliases
// understood) or a host path beginning with "/", and it means the same file
// to the tools as to QEL.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "toolkit/dos/Drives.h"

namespace qel::zip {

class ArgPaths {
 public:
  static ArgPaths fromEnvironment() { return ArgPaths(dos::Drives::fromEnvironment()); }

  // An existing file or directory; throws ToolError naming the argument.
  std::filesystem::path existing(std::string_view argument) const;

  // Something to create (it may exist already); its folder must exist.
  std::filesystem::path fresh(std::string_view argument) const;

  // The member name a file is stored under: its DOS name (upper case 8.3 or
  // its alias), without the folders.
  std::string memberNameOf(const std::filesystem::path& host) const;

 private:
  explicit ArgPaths(dos::Drives drives) : drives_(std::move(drives)) {}

  dos::Drives drives_;
};

}  // namespace qel::zip
