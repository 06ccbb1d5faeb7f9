// A rewrite that leaves every member where it was. When nothing is removed
// or replaced, the new archive starts with the old one's bytes in front of
// its central directory, unchanged and copied inside the kernel: any prefix,
// every local header, all data and data descriptors, at the same offsets.
// The added files follow, then the directory (the old entries as they were
// but for any mark field, the added ones after them) and the end record.
// libzip's rewrite hands every byte through its buffers and writes every
// local header anew; this one copies each byte once, and what other readers
// see of the old members does not change at all.
//
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "zip/archive/AddedFile.h"
#include "zip/archive/Archive.h"
#include "zip/stamp/Stamp.h"
#include "zip/format/TempWriter.h"
#include "zip/update/CopiedFront.h"

namespace qel::zip {

// Started before the members are checked: the bytes in front of the
// directory are copied on a thread of their own while the caller reads and
// hashes the members on the others, and the disk writes them meanwhile. A
// member found damaged ends the rewrite; the temporary file goes with it and
// the archive is never touched.
class AppendingRewrite {
 public:
  // Plans the rewrite, makes the temporary file and starts the copy; or
  // returns null, having written nothing, when the archive needs libzip's
  // rewrite: ZIP64 records, a result past ZIP's 32-bit limits, a directory
  // that does not read as whole entries, a mark in a local header, or bytes
  // in front of the directory that are not members (a prefix, a gap: they
  // would survive the stamp unchecked). files are new names only; without a
  // comment the old one is kept. Throws ToolError (no room on the disk...).
  static std::unique_ptr<AppendingRewrite> start(Archive& archive, const std::vector<std::unique_ptr<AddedFile>>& files,
                                                 std::optional<std::string> comment, std::uint64_t expectedBytes);
  // Stops a copy still running and waits for it.
  ~AppendingRewrite();
  AppendingRewrite(const AppendingRewrite&) = delete;
  AppendingRewrite& operator=(const AppendingRewrite&) = delete;

  // Waits for the copy, writes the added files, the directory and the end
  // record, and replaces the archive; with a mark, it is signed into the
  // first entry, and without one any old mark goes. Throws ToolError; the
  // archive is then as it was.
  void finish(const std::optional<PendingMark>& mark, bool keepDate);

  // How many bytes at the start of the new archive are the old one's.
  std::uint64_t keptFront() const;
  // Those bytes in the new file, as the copy makes them; null where the
  // host would not map the file (they are then read from the old one).
  const CopiedFront* copiedFront() const;

  struct Old;  // what is kept of the old archive

 private:
  AppendingRewrite(Archive& archive, const std::vector<std::unique_ptr<AddedFile>>& files, std::unique_ptr<Old> old,
                   std::string comment, int temp);

  Archive& archive_;
  const std::vector<std::unique_ptr<AddedFile>>& files_;
  std::unique_ptr<Old> old_;
  std::string comment_;
  TempWriter to_;
  std::unique_ptr<CopiedFront> front_;
  std::exception_ptr copyFailure_;
  std::binary_semaphore copyMayStart_{0};
  std::jthread copying_;  // last: stopped and joined before the rest goes
};

}  // namespace qel::zip
