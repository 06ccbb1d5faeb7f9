// A member of an archive as the tools see it: its names for the archive, the
// host and the screen, and the facts its directory entry states.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace qel::zip {

struct Member {
  zip_uint64_t index = 0;
  std::string rawName;   // the bytes stored in the archive
  std::string utf8Name;  // for host file names and messages
  std::string dosName;   // CP437, as a DOS program shows it
  std::string shownName; // for any output and message: see ShownName.h
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
  std::time_t modified = 0;
  bool encrypted = false;
  bool isDirectory() const { return !rawName.empty() && rawName.back() == '/'; }
};

}  // namespace qel::zip
