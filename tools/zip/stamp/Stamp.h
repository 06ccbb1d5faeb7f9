// The mark on a real archive: gathering the members' facts, finding the mark
// on the first member, replacing it, and judging it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/archive/Archive.h"
#include "zip/mark/ContentDigest.h"
#include "zip/mark/DirectoryDigest.h"
#include "zip/mark/Mark.h"

namespace qel::zip {

// A member's digest for a mark of markVersion (see Mark.h), fed by one
// Archive::read: its contents, or its method and stored data; none for a
// mark of version 5, which covers the archive's bytes as they lie.
class MemberDigest {
 public:
  MemberDigest(const Member& member, int markVersion);
  MemberDigest(const MemberDigest&) = delete;
  MemberDigest& operator=(const MemberDigest&) = delete;

  // The contents as read (ignored when the stored data counts).
  void addContents(std::string_view bytes) {
    if (digest_ && !storedData_) digest_->add(bytes);
  }
  // For Archive::read: where the stored data goes, or null.
  const StoredSink* stored() const { return digest_ && storedData_ ? &storedSink_ : nullptr; }
  MemberFacts finish();

 private:
  const Member& member_;
  std::optional<ContentDigest> digest_;
  bool storedData_;
  StoredSink storedSink_;
};

// Reads the member through (CRC checked) for the facts a mark of
// markVersion covers.
MemberFacts factsOf(const Archive& archive, const Member& member, int markVersion);

// The same for many members, in their order, two at a time where the
// machine has the cores (hashing is most of a stamp's work). A damaged
// member throws as the first damaged one would when read one by one.
std::vector<MemberFacts> factsOf(const Archive& archive, const std::vector<Member>& members, int markVersion);

// The mark field in the central directory entry of the archive's first
// member (see FoundMark).
FoundMark findMark(const Archive& archive);

// Drops every mark field from every member, central and local.
void removeMarks(const Archive& archive);

// Puts the mark into the central directory entry of the member at index.
void putMark(const Archive& archive, zip_uint64_t index, const std::vector<unsigned char>& field);

// The verdict on a found mark for the given members of the archive (whose
// directory a mark of version 2 on also covers); their facts must be made
// with hashVersionOf(mark.field).
MarkReport judgeMark(const Archive& archive, const FoundMark& mark, const std::vector<MemberFacts>& members);

// What a rewrite needs to sign the archive it has just written, with a mark
// of the newest version.
struct PendingMark {
  const SigningKey* key = nullptr;
  std::string boardName;
  std::int64_t signedAt = 0;
  // The digests of the front's first chunks, when the new archive starts with
  // the same bytes as the old one and they were hashed there meanwhile.
  std::vector<Digest> sharedChunks;
  // And where those bytes (the first keptFront) end inside the next chunk,
  // that chunk's digest begun on them: the signing adds the bytes written
  // after them and finishes it. Shared by the copies of this mark, it is
  // spent by the one signing.
  std::shared_ptr<ContentDigest> begunChunk;
  std::uint64_t keptFront = 0;

  // The placeholder to put on the first member before writing.
  std::vector<unsigned char> placeholder() const;
  // Signs the written archive on fd: its placeholder gets the real mark.
  // The file is checked first as every reader reads it: a rewrite that left
  // anything readers would read differently is refused, not signed.
  void sign(int fd, const std::string& label) const;
};

}  // namespace qel::zip
