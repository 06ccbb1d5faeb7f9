// The libzip source behind every archive the tools open. libzip reads the
// archive through it, and a rewrite never writes into the archive itself: it
// goes to a temporary file in the archive's directory, which replaces the
// archive by one rename once everything is written, flushed and given the
// archive's mode, owner and (when asked) modification time. Any failure
// before the rename leaves the archive exactly as it was.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/host/UniqueFd.h"

namespace qel::zip {

struct CommitOptions {
  bool keepDate = false;
  // Upper bound of the new archive's size, checked against the free space.
  std::uint64_t expectedBytes = 0;
  // Last touch on the finished temporary file before it replaces the archive.
  std::function<void(int fd)> finishTemp;
};

class ArchiveFile {
 public:
  // Opens the archive for reading; with forUpdate also checks that it may be
  // rewritten and takes an exclusive lock against other tools.
  ArchiveFile(std::filesystem::path path, bool forUpdate);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // A new libzip source over this file; the file object must outlive it.
  zip_source_t* makeSource(zip_error_t* error);

  void setCommitOptions(CommitOptions options) { options_ = std::move(options); }

  // A rewrite written by the tools themselves rather than libzip: the
  // temporary file to write the whole new archive into, then the same
  // commit. Both throw ToolError; the temporary file goes with any failure.
  int beginOwnWrite(CommitOptions options);
  void commitOwnWrite();

  const std::filesystem::path& path() const { return path_; }
  const struct stat& status() const { return status_; }
  int fd() const { return fd_.get(); }
  // Why the last command failed, when the file object knows better than libzip.
  const std::string& failure() const { return failure_; }

 private:
  void openOnce(const std::string& name, bool forUpdate);
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t fail(int zipError, int systemError, std::string reason);
  zip_int64_t beginWrite();
  zip_int64_t readData(void* data, zip_uint64_t length);
  zip_int64_t writeData(const void* data, zip_uint64_t length);
  bool flushWrites();
  zip_int64_t commitWrite();
  void discardTemp();

  std::filesystem::path path_;
  UniqueFd fd_;
  struct stat status_ {};
  zip_uint64_t readOffset_ = 0;
  // libzip reads and writes in pieces of a few KiB; these turn them into a
  // few system calls per MiB. The read cache holds file bytes from
  // cacheStart_; the write buffer holds bytes not yet written to temp_.
  std::vector<char> readCache_;
  std::size_t cached_ = 0;  // how many of readCache_'s bytes hold the file's
  zip_uint64_t cacheStart_ = 0;
  std::vector<char> writeBuffer_;
  zip_uint64_t writtenSinceSync_ = 0;
  UniqueFd temp_;
  std::filesystem::path tempPath_;
  CommitOptions options_;
  zip_error_t error_{};
  std::string failure_;
};

}  // namespace qel::zip
