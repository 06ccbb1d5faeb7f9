// A rewrite that leaves every member where it was. When nothing is removed
// or replaced, the new archive starts with the old one's bytes in front of
// its central directory, unchanged and copied inside the kernel: any prefix,
// every local header, all data and data descriptors, at the same offsets.
// The added files follow, then the directory (the old entries as they were
// but for any mark field, the added ones after them) and the end record.
// libzip's rewrite hands every byte through its buffers and writes every
// local header anew; this one copies each byte once, and what other readers
// see of the old members does not change at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ziplib/AddedFile.h"
#include "ziplib/Archive.h"
#include "ziplib/Stamp.h"

namespace qel::zip {

struct AppendRequest {
  const std::vector<std::unique_ptr<AddedFile>>* files = nullptr;  // new names only
  std::optional<std::string> comment;  // the new comment; without one the old is kept
  std::optional<PendingMark> mark;     // signed into the first entry; without one any old mark goes
  bool keepDate = false;
  std::uint64_t expectedBytes = 0;  // upper bound of the new archive's size
};

// Rewrites the archive (opened for update) this way and returns true; or
// returns false, having written nothing, when the archive needs libzip's
// rewrite: ZIP64 records, a result past ZIP's 32-bit limits, a directory
// that does not read as whole entries, a mark in a local header, or bytes in
// front of the directory that are not members (a prefix, a gap: they would
// survive the stamp unchecked). Throws
// ToolError when the rewrite fails; the archive is then as it was.
bool rewriteByAppending(Archive& archive, const AppendRequest& request);

}  // namespace qel::zip
