// The program-file extensions. DOS programs, overlays, drivers, batch files
// and the Windows program forms a board's uploads carry.
#include "scan/run/ProgramFiles.h"

#include <array>

#include "toolkit/dos/DosText.h"

namespace qel::scan {
namespace {

// The patterns are all upper case because isProgramFile upper-cases the extension before
// comparing. Their order here is also the order programExtensionList prints them in.
constexpr std::array<std::string_view, 17> kProgramExtensions{
    "EXE", "COM", "SYS", "BIN", "OV?", "DLL", "DRV", "BAT", "CMD",
    "SCR", "PIF", "386", "VXD", "CPL", "OCX", "APP", "PRG"};

// The lengths must be equal, so "OV?" matches "OVL" or "OV1" but neither "OV" nor "OVLY". A '?' in
// the pattern accepts any one character, and every other character must be equal.
bool matches(std::string_view pattern, std::string_view extension) {
  if (pattern.size() != extension.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != extension[i]) return false;
  }
  return true;
}

}  // namespace

bool isProgramFile(std::string_view name) {
  // rfind takes the last dot, so "GAME.EXE.TXT" is judged by "TXT". A name that ends in a dot
  // leaves an empty extension, which no pattern matches.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = dos::upper(name.substr(dot + 1));
  for (std::string_view pattern : kProgramExtensions) {
    if (matches(pattern, extension)) return true;
  }
  return false;
}

std::string programExtensionList() {
  std::string list;
  for (std::string_view pattern : kProgramExtensions) {
    if (!list.empty()) list += ' ';
    list += pattern;
  }
  return list;
}

}  // namespace qel::scan
