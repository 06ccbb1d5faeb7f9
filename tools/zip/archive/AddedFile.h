// A file PKZIP adds to an archive. It is read twice through one open
// descriptor, in fixed pieces, never held whole: once to hash it when it is
// named, and once more as it is compressed into the new archive. The second
// reading hashes it again, and a file that changed in between fails the
// rewrite (the archive stays as it was) rather than being stored half old,
// half new. (The mark covers the stored member, read back once written.)
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/host/UniqueFd.h"
#include "zip/mark/Mark.h"

namespace qel::zip {

class AddedFile {
 public:
  // Opens and hashes the file; throws ToolError naming it when it is
  // missing, not a regular file or unreadable.
  AddedFile(const std::filesystem::path& host, std::string memberName);
  ~AddedFile();
  AddedFile(const AddedFile&) = delete;
  AddedFile& operator=(const AddedFile&) = delete;

  const std::string& memberName() const { return memberName_; }
  const struct stat& status() const { return status_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(status_.st_size); }
  // Why the second reading failed, when it did.
  const std::string& failure() const { return failure_; }

  // A libzip source reading the file again; this object must outlive it.
  zip_source_t* makeSource();

  // Reads the file again, in fixed pieces, to sink: the same bytes that were
  // hashed, or ToolError ("... changed while PKZIP was adding it").
  void readAgainInto(const std::function<void(std::string_view)>& sink) const;

 private:
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t readAgain(void* data, zip_uint64_t length);
  zip_int64_t fail(std::string reason);

  std::string memberName_;
  std::string shown_;
  UniqueFd fd_;
  struct stat status_ {};
  Digest digest_{};
  zip_uint64_t offset_ = 0;
  zip_uint64_t hashedUpTo_ = 0;  // the second reading's digest covers [0, hashedUpTo_)
  std::optional<ContentDigest> again_;
  zip_error_t error_{};
  std::string failure_;
};

}  // namespace qel::zip
