// DOS 8.3 names, aliases and wildcard matching.
#include "toolkit/dos/DosNames.h"

#include <array>
#include <cstdint>

#include "toolkit/dos/DosText.h"

namespace qel::dos {
namespace {

constexpr std::string_view kSpecialNameChars = "!#$%&'()-@^_`{}~";

// Names DOS reserves for devices; a host file of that name would be taken
// for the device, so it shows under an alias.
constexpr std::array<std::string_view, 12> kDeviceNames = {
    "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

bool isWildcard(char c) { return c == '*' || c == '?'; }

bool validPart(std::string_view part, std::size_t maxLength, bool allowWildcards) {
  if (part.size() > maxLength) return false;
  for (char c : part) {
    if (!isDosNameChar(c) && !(allowWildcards && isWildcard(c))) return false;
  }
  return true;
}

bool isDeviceName(std::string_view canonical) {
  std::string_view base = canonical.substr(0, canonical.find('.'));
  for (std::string_view device : kDeviceNames) {
    if (base == device) return true;
  }
  return false;
}

// Letters, digits and the few punctuation marks DOS allows, upper-cased; the
// rest is dropped. '~' is dropped too, so an alias has exactly one.
std::string usableChars(std::string_view text) {
  std::string out;
  for (char c : upper(text)) {
    if (isDosNameChar(c) && c != '~') out.push_back(c);
  }
  return out;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// One part of an FCB-style template: '*' turns into '?' up to the part's end,
// short parts are padded with blanks.
std::string fcbPart(std::string_view part, std::size_t width) {
  std::string out;
  for (char c : part) {
    if (out.size() == width) break;
    if (c == '*') {
      out.append(width - out.size(), '?');
      break;
    }
    out.push_back(c);
  }
  out.append(width - out.size(), ' ');
  return out;
}

std::string fcbTemplate(std::string_view name) {
  if (name == "." || name == "..") return fcbPart(name, 8) + fcbPart("", 3);
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return fcbPart(name, 8) + fcbPart("", 3);
  return fcbPart(name.substr(0, dot), 8) + fcbPart(name.substr(dot + 1), 3);
}

}  // namespace

bool isDosNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return kSpecialNameChars.find(c) != std::string_view::npos;
}

std::optional<std::string> canonicalDosName(std::string_view name, bool allowWildcards) {
  std::string text = upper(name);
  if (!text.empty() && text.back() == '.' && text != "." && text != "..") text.pop_back();
  const auto dot = text.find('.');
  std::string_view base = std::string_view(text).substr(0, dot);
  std::string_view extension;
  if (dot != std::string::npos) extension = std::string_view(text).substr(dot + 1);
  if (base.empty() || !validPart(base, 8, allowWildcards)) return std::nullopt;
  if (extension.find('.') != std::string_view::npos || !validPart(extension, 3, allowWildcards)) return std::nullopt;
  return text;
}

std::string upperName(std::string_view hostName) { return upper(hostName); }

std::string aliasOf(std::string_view hostName) {
  std::string_view stem = hostName;
  while (!stem.empty() && stem.front() == '.') stem.remove_prefix(1);
  std::string_view extension;
  if (const auto dot = stem.rfind('.'); dot != std::string_view::npos) {
    extension = stem.substr(dot + 1);
    stem = stem.substr(0, dot);
  }
  std::string alias = usableChars(stem).substr(0, 2);
  alias.push_back('~');
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint64_t hash = fnv1a(hostName);
  while (alias.size() < 8) {
    alias.push_back(kDigits[hash % kDigits.size()]);
    hash /= kDigits.size();
  }
  std::string ext = usableChars(extension).substr(0, 3);
  // "file.zipx" must not show as a ZIP archive: only an extension that is
  // "zip" itself may keep those three letters.
  if (ext == "ZIP" && upper(extension) != "ZIP") ext = "ZI~";
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

std::string dosNameFor(std::string_view hostName, bool hasCaseTwin) {
  if (hostName == "." || hostName == "..") return std::string(hostName);
  const std::string upperCase = upper(hostName);
  // Only the exact spelling of a valid name shows as that name: "README."
  // and "Game.zip" beside "GAME.ZIP" are different files from the name
  // they would upper-case to.
  const auto canonical = canonicalDosName(hostName);
  const bool plain = canonical && *canonical == upperCase && !isDeviceName(upperCase) &&
                     (!hasCaseTwin || upperCase == hostName);
  return plain ? upperCase : aliasOf(hostName);
}

bool matchesPattern(std::string_view dosName, std::string_view pattern) {
  const std::string name = fcbTemplate(dosName);
  const std::string mask = fcbTemplate(pattern);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (mask[i] != '?' && mask[i] != name[i]) return false;
  }
  return true;
}

}  // namespace qel::dos
