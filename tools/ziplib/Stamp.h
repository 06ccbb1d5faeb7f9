// The mark on a real archive: gathering the members' facts, finding the mark
// on the first member, replacing it, and judging it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ziplib/Archive.h"
#include "ziplib/DirectoryDigest.h"
#include "ziplib/Mark.h"

namespace qel::zip {

// Reads the member through (CRC checked) for the facts the mark covers.
MemberFacts factsOf(const Archive& archive, const Member& member);

// The same for many members, read in the background while the new archive
// is written (hashing is most of a stamp's work, and the two overlap), two
// at a time where the machine has the cores. The members that only libzip
// can read are read at once, in the constructor: libzip is not shared
// between threads. The object must not outlive the archive, nor the
// archive's file be replaced before finish().
class MemberReading {
 public:
  MemberReading(const Archive& archive, std::vector<Member> members);
  ~MemberReading();  // stops taking members, and waits for those taken
  MemberReading(const MemberReading&) = delete;
  MemberReading& operator=(const MemberReading&) = delete;

  // Waits for the reading; the facts in the members' order. A damaged
  // member throws as the first damaged one would when read one by one, and
  // again at every later call.
  const std::vector<MemberFacts>& finish();

 private:
  void work();

  const Archive& archive_;
  std::vector<Member> members_;
  std::vector<MemberFacts> facts_;
  std::vector<char> done_;  // not vector<bool>: each thread writes its own bytes
  std::vector<std::exception_ptr> errors_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> stopping_{false};
  std::vector<std::jthread> threads_;
};

// The mark field in the central directory entry of the archive's first
// member (see FoundMark).
FoundMark findMark(const Archive& archive);

// Drops every mark field from every member, central and local.
void removeMarks(const Archive& archive);

// Puts the mark into the central directory entry of the member at index.
void putMark(const Archive& archive, zip_uint64_t index, const std::vector<unsigned char>& field);

// The verdict on a found mark for the given members of the archive (whose
// directory a version 2 mark also covers).
MarkReport judgeMark(const Archive& archive, const FoundMark& mark, const std::vector<MemberFacts>& members);

// Whether the archive still carries the version 2 mark that key made for it,
// as far as its directory shows (no member is read).
bool markStillFits(const Archive& archive, const FoundMark& mark, const PublicKey& key);

// What a rewrite needs to sign the directory it has just written.
struct PendingMark {
  const SigningKey* key = nullptr;
  std::string boardName;
  std::int64_t signedAt = 0;
  Digest members{};

  // Signs the written archive on fd: its placeholder gets the real mark.
  void sign(int fd, const std::string& label) const;
};

}  // namespace qel::zip
