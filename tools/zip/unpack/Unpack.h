// Safe unpacking: every member lands below the target directory or nothing
// is written at all. Names that could lead elsewhere (absolute, drive letter,
// "..") refuse the archive before anything is written; folders are entered
// without following links; files are written to a fresh temporary name and
// renamed into place, so no existing file or link is ever written through;
// links are never created. Limits on member count, total size and
// compression ratio stop archive bombs before the first byte is unpacked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "zip/archive/Archive.h"
#include "zip/mark/Mark.h"

namespace qel::zip {

struct UnpackLimits {
  std::uint64_t maxMembers = 10000;
  std::uint64_t maxTotalBytes = std::uint64_t{2} << 30;  // 2 GiB
  std::uint64_t maxRatio = 200;                         // uncompressed : compressed
  std::uint64_t ratioFloor = std::uint64_t{1} << 20;   // members below 1 MiB may compress better
};

// Unpacks every member below directory (created when missing) and returns
// the facts a mark of markVersion covers. Throws ToolError with the reason on failure.
std::vector<MemberFacts> unpackAll(const Archive& archive, const std::filesystem::path& directory,
                                   int markVersion, const UnpackLimits& limits = {});

}  // namespace qel::zip
