// Paths as SCAN shows them: DOS paths where the drive map reaches.
#include "ScanPaths.h"

namespace qel::scan {
namespace fs = std::filesystem;

// Each C0 byte or DEL, and each listed UTF-8 sequence, becomes a single '?', while every other
// byte is copied as it is: "a\x1Bb" gives "a?b". Because next reads 0 past the end, a sequence cut
// off at the end does not match, and its bytes are copied.
std::string shownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = [&](std::size_t ahead) {
      return i + ahead < text.size() ? static_cast<unsigned char>(text[i + ahead]) : 0;
    };
    // C0 and DEL; C1 (U+0080-U+009F); the bidirectional overrides
    // U+202A-U+202E and isolates U+2066-U+2069, as UTF-8.
    std::size_t length = 0;
    if (byte < 0x20 || byte == 0x7F) {
      length = 1;
    } else if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
      length = 2;
    } else if (byte == 0xE2 && ((next(1) == 0x80 && next(2) >= 0xAA && next(2) <= 0xAE) ||
                                (next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9))) {
      length = 3;
    }
    if (length == 0) {
      shown += text[i];
    } else {
      shown += '?';
      // Skips the rest of the matched sequence; the loop's ++i passes its first byte.
      i += length - 1;
    }
  }
  return shown;
}

std::string ScanPaths::shown(const fs::path& host) const {
  std::string dosPath = drives_.dosPathOf(host);
  // When no drive reaches the host path, the host path is shown instead, made printable.
  return dosPath.empty() ? shownText(host.string()) : dosPath;
}

std::string ScanPaths::shownEntry(const std::string& folderShown, const fs::path& host) const {
  // A folder shown as a host path gives each entry as its whole host path. Otherwise the DOS name
  // is joined on: "C:\GAMES" gives "C:\GAMES\DOOM.EXE", and "C:\" gives "C:\DOOM.EXE".
  if (!folderShown.empty() && folderShown.front() == '/') return shownText(host.string());
  const char separator = folderShown.ends_with('\\') ? '\0' : '\\';
  return separator ? folderShown + separator + dosName(host) : folderShown + dosName(host);
}

std::string ScanPaths::dosName(const fs::path& host) const {
  std::string name = drives_.dosNameOf(host);
  return name.empty() ? shownText(host.filename().string()) : name;
}

}  // namespace qel::scan
