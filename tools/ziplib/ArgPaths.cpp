// Path arguments as host paths, relative to the current directory.
#include "ziplib/ArgPaths.h"

#include <system_error>

#include "toolkit/dos/DosText.h"
#include "ziplib/ToolError.h"

namespace qel::zip {
namespace {

std::filesystem::path hostPath(std::string_view argument) {
  std::filesystem::path path{std::string(argument)};
  if (path.is_relative()) path = std::filesystem::current_path() / path;
  return path.lexically_normal();
}

}  // namespace

ArgPaths ArgPaths::fromEnvironment() { return ArgPaths(); }

std::filesystem::path ArgPaths::existing(std::string_view argument) const {
  std::filesystem::path path = hostPath(argument);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) throw ToolError(std::string(argument) + ": file not found");
  return path;
}

std::filesystem::path ArgPaths::fresh(std::string_view argument) const {
  std::filesystem::path path = hostPath(argument);
  std::error_code error;
  if (!std::filesystem::is_directory(path.parent_path(), error))
    throw ToolError(std::string(argument) + ": path not found");
  return path;
}

std::string ArgPaths::memberNameOf(const std::filesystem::path& host) const {
  return dos::upper(host.filename().string());
}

}  // namespace qel::zip
