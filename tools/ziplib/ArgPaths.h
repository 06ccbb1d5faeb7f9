// The one place where the tools turn their path arguments into host paths.
// An argument may be a DOS path, a name in the current directory or a host
// path; every archive, file and directory a tool touches comes through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::zip {

class ArgPaths {
 public:
  static ArgPaths fromEnvironment();

  // An existing file or directory; throws ToolError naming the argument.
  std::filesystem::path existing(std::string_view argument) const;

  // Something to create (it may exist already); its parent must exist.
  std::filesystem::path fresh(std::string_view argument) const;

  // The member name a file is stored under: its upper-case DOS base name.
  std::string memberNameOf(const std::filesystem::path& host) const;

 private:
  ArgPaths() = default;
};

}  // namespace qel::zip
