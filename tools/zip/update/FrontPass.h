// The one reading of the bytes a stamp keeps in front of the directory,
// when they are copied unchanged: each kept member checked (inflated and
// its CRC checked) and each whole chunk of them hashed for the mark, both
// from the new file as the copy makes it (see CopiedFront.h). The work is
// taken in the order the copy makes its bytes, two at a time where the
// machine has the cores, so the reading follows close behind the copy.
#pragma once

#include <optional>
#include <vector>

#include "zip/archive/Archive.h"
#include "zip/mark/ContentDigest.h"
#include "zip/update/CopiedFront.h"

namespace qel::zip {

// The mark's digests of the kept bytes: each whole chunk's, in order, and
// where the kept bytes end inside a chunk, that chunk's digest begun on
// them, for the signing to finish with the bytes written after them.
struct FrontDigests {
  std::vector<Digest> chunks;
  std::optional<ContentDigest> lastChunk;
};

// Checks every member of kept (all of them lie in the front) and hashes the
// front. A damaged member throws as the first damaged one would when read
// one by one. Members that cannot be read straight from the file are read
// through libzip, from the old file, as any other reading does.
FrontDigests checkAndHashFront(const Archive& archive, const std::vector<Member>& kept, const CopiedFront& front);

}  // namespace qel::zip
