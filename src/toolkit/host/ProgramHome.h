// Where QEL keeps its program directory (QEL.CFG, the comment and ad files,
// the log, the signing key) when QEL_HOME does not name one: a per-user
// directory that survives rebuilds and reinstalls. qel and the tools it
// ships share this rule, so that both find the same QEL.CFG and key.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace qel::host {

// Reads one environment variable; empty when unset. Tests pass their own.
using EnvironmentLookup = std::function<std::string(const char*)>;

// $XDG_CONFIG_HOME/qel, else $HOME/.config/qel; nothing when neither is an
// absolute path (a relative XDG_CONFIG_HOME is ignored, as the XDG rules say).
inline std::optional<std::filesystem::path> userProgramDirectory(const EnvironmentLookup& environment) {
  const std::string xdg = environment("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return std::filesystem::path(xdg) / "qel";
  const std::string home = environment("HOME");
  if (!home.empty() && home.front() == '/') return std::filesystem::path(home) / ".config" / "qel";
  return std::nullopt;
}

// Creates the directory (and missing parents) when it is missing; QEL's own
// directory gets mode 0700, as it holds the board's secret key. An existing
// directory is left as the operator set it up. Returns the error, if any.
inline std::error_code makePrivateDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  if (directory.empty() || std::filesystem::is_directory(directory, error)) return {};
  std::filesystem::create_directories(directory.parent_path(), error);
  if (error) return error;
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  if (!std::filesystem::is_directory(directory, error)) return error ? error : std::make_error_code(std::errc::not_a_directory);
  return {};
}

}  // namespace qel::host
