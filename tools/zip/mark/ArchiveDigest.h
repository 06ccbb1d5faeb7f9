// What a mark of version 5 covers: every byte of the archive but its
// comment. Two digests, both SHA-256:
//  - the front: the bytes in front of the central directory (members, their
//    local headers and data descriptors, anything else there), hashed in
//    chunks of 1 MiB, so that two cores can share the work and a reader can
//    check an archive of any size a slice at a time:
//      SHA-256("QEL front\0" || LE64(length) || SHA-256(chunk 0) || ...);
//  - the tail: the directory, with the data of the first entry's mark field
//    blanked (the mark cannot cover itself), whatever follows it up to the
//    end record (ZIP64 records), and the end record up to, not including,
//    the comment's length: SHA-256("QEL tail\0" || those bytes).
// Whatever lies after the comment's length is the comment's: the comment,
// and what an interrupted comment change leaves after it (findEndRecord
// accepts no more than a comment's length of it, and no record signature
// in it, so no reader finds anything there). The mark states the front's
// digest, so that the directory and the end record alone show whether an
// archive is still the one signed (a comment change need not read members).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip/mark/ContentDigest.h"
#include "zip/format/ZipBytes.h"

namespace qel::zip {

inline constexpr std::uint64_t kFrontChunk = 1 << 20;

// The digest of one chunk's bytes; or begun, to be fed and finished by the
// caller, for a chunk whose bytes come in parts.
Digest frontChunkDigest(std::string_view chunk);
ContentDigest beginFrontChunk();

// The digests of the chunks of the bytes [0, length) of the file on fd,
// from chunk number first on (the earlier ones are the caller's).
std::vector<Digest> frontChunkDigests(int fd, std::uint64_t length, const std::string& label, std::size_t first = 0);

// The front digest from every chunk's digest.
Digest frontDigest(const std::vector<Digest>& chunks, std::uint64_t length);

// The front digest of the bytes in front of the directory.
Digest frontDigestOf(int fd, const CentralDirectory& directory, const std::string& label);

Digest tailDigest(const ByteReader& reader, const CentralDirectory& directory);

// The digest a mark of markVersion (2 on) signs beside the one it states:
// the tail's in version 5, the directory's before.
Digest signedDirectoryDigest(int markVersion, const ByteReader& reader, const CentralDirectory& directory);

}  // namespace qel::zip
