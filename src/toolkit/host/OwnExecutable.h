// Where the running program lies, so that it finds the files installed with
// it (qel its tools, SCAN its test signatures) in the build tree and in any
// installed prefix alike. /proc/self/exe names the program file itself,
// whichever symbolic link (/usr/local/bin/qel) it was started through.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace qel::host {

// The running program's directory; empty when /proc cannot say.
inline std::filesystem::path ownDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : self.parent_path();
}

// The first of the places, each relative to the program's directory, that
// is a directory; else the last one, so that a message can still name where
// it was looked for. Empty when the program's directory is unknown.
inline std::filesystem::path besideOwnProgram(std::initializer_list<std::string_view> places) {
  const std::filesystem::path own = ownDirectory();
  if (own.empty() || places.size() == 0) return {};
  std::filesystem::path found;
  for (const std::string_view place : places) {
    found = (own / place).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(found, error)) return found;
  }
  return found;
}

}  // namespace qel::host
