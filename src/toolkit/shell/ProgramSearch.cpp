// Program lookup on the search path.
#include "toolkit/shell/ProgramSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/dos/DosText.h"

namespace qel {
namespace {

std::vector<std::string_view> pathEntries(std::string_view searchPath) {
  std::vector<std::string_view> entries;
  std::size_t start = 0;
  // The string is split at colons and empty entries are skipped, so "a::b:" gives {a, b}, and an
  // empty path gives no entries.
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string_view::npos) end = searchPath.size();
    if (end > start) entries.push_back(searchPath.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows symlinks. Directories and other non-regular files are refused even if they are
  // marked executable.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> findProgram(std::string_view name, std::string_view searchPath) {
  // Only a bare name is searched, so a name containing a slash, or "." or "..", never matches.
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return std::nullopt;
  std::vector<std::string> candidates;
  // Each spelling is added once, in the order as given, upper case, then lower case.
  auto addSpellings = [&candidates](std::string_view stem) {
    for (std::string spelling : {std::string(stem), dos::upper(stem), lower(stem)}) {
      bool known = false;
      for (const std::string& candidate : candidates) known = known || candidate == spelling;
      if (!known) candidates.push_back(std::move(spelling));
    }
  };
  addSpellings(name);
  const std::string upperName = dos::upper(name);
  // For "pkzip.exe" the candidates are pkzip.exe, PKZIP.EXE, pkzip and PKZIP. The size check keeps
  // a bare ".EXE" from becoming an empty stem.
  if (name.size() > 4 && (upperName.ends_with(".EXE") || upperName.ends_with(".COM"))) {
    addSpellings(name.substr(0, name.size() - 4));
  }
  // Directories form the outer loop, so any spelling in an earlier directory wins over every
  // spelling in a later one.
  for (std::string_view directory : pathEntries(searchPath)) {
    for (const std::string& candidate : candidates) {
      const std::filesystem::path path = std::filesystem::path(directory) / candidate;
      if (isExecutableFile(path)) return path;
    }
  }
  return std::nullopt;
}

void appendToPath(const std::filesystem::path& directory) {
  const char* current = std::getenv("PATH");
  const std::string path = current ? current : "/usr/local/bin:/usr/bin:/bin";
  for (std::string_view entry : pathEntries(path)) {
    // Entries are compared as exact strings, so a spelling that differs, such as one with a
    // trailing slash, counts as new.
    if (entry == directory.string()) return;
  }
  // An empty but set PATH becomes just the directory, with no leading colon.
  const std::string extended = path.empty() ? directory.string() : path + ":" + directory.string();
  setenv("PATH", extended.c_str(), 1);
}

}  // namespace qel
