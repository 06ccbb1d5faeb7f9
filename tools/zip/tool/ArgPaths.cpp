// Path arguments resolved through the drive map.
#include "zip/tool/ArgPaths.h"

#include "toolkit/dos/DosText.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {

// A nonzero code is a DOS error, reported as its text after the argument.
std::filesystem::path ArgPaths::existing(std::string_view argument) const {
  std::filesystem::path host;
  if (const int code = drives_.resolveExistingArgument(argument, host); code != 0)
    throw ToolError(std::string(argument) + ": " + dos::dosErrorText(code));
  return host;
}

// Same as existing(), with the drive map's rule for a file that may not exist yet.
std::filesystem::path ArgPaths::fresh(std::string_view argument) const {
  std::filesystem::path host;
  if (const int code = drives_.resolveNewArgument(argument, host); code != 0)
    throw ToolError(std::string(argument) + ": " + dos::dosErrorText(code));
  return host;
}

std::string ArgPaths::memberNameOf(const std::filesystem::path& host) const {
  const std::string name = drives_.dosNameOf(host);
  // When the drive map gives no DOS name, the host file's own name, upper-cased, is used.
  return name.empty() ? dos::upper(host.filename().string()) : name;
}

}  // namespace qel::zip
