// The new archive's first bytes as the copy makes them, readable in place.
// A stamp reads every byte it keeps twice over (the check inflates and
// CRC-checks each member, the mark hashes each chunk), and what it reads
// must be what it publishes. So both read the new file itself, the copy
// just written, through one read-only mapping of it: no byte is read into a
// buffer of ours, and a change made to the old file meanwhile cannot make
// the checked, the hashed and the published bytes differ. A reader asks for
// a range and waits until the copy has passed its end.
//
// Only the new file is mapped, never the old one: the new one is ours alone
// (made with O_EXCL, mode 0600, locked), so no other party can shorten it
// under the mapping.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qel::zip {

class CopiedFront {
 public:
  // Maps [0, length) of the new file; null where the host will not map it
  // (the caller then reads the old file as before). Nothing is read yet.
  static std::unique_ptr<CopiedFront> map(int fd, std::uint64_t length, std::string label);
  ~CopiedFront();
  CopiedFront(const CopiedFront&) = delete;
  CopiedFront& operator=(const CopiedFront&) = delete;

  // The copier's side: [0, end) is in the file now; the copy ended (it
  // reached its length, failed with failure, or was stopped short).
  void copied(std::uint64_t end);
  void ended(std::exception_ptr failure);

  // The bytes [offset, offset + length), once copied. Throws the copy's
  // failure, or ToolError when the copy ended short of them.
  std::string_view bytes(std::uint64_t offset, std::uint64_t length) const;

  std::uint64_t length() const { return length_; }

 private:
  struct Key {};

 public:
  CopiedFront(Key, const char* data, std::uint64_t length, std::string label);

 private:
  void populate(std::uint64_t offset, std::uint64_t length) const;

  const char* data_;
  std::uint64_t length_;
  std::string label_;
  mutable std::mutex mutex_;
  mutable std::condition_variable moved_;
  std::uint64_t copied_ = 0;  // under mutex_
  bool ended_ = false;
  std::exception_ptr failure_;
};

}  // namespace qel::zip
